"""plotvia.Chart as documents and at any resolution: save_pdf and save_svg write the chart the PNG
shows, read back by poppler and librsvg (programs of their own); their texts stay text; and
save_png(dpi=300) is 300/96 times the size with the same layout."""

import subprocess

import numpy as np
import pytest

import plotvia
from conftest import minutes


@pytest.fixture
def drawn():
    # Without a legend: its text in the trend's red would count as the trend's. The curve stays
    # off the round ends of its axis (30 and 70), where the plot's edge would clip it.
    chart = plotvia.Chart(400, 300, legend=False)
    chart.add_trend(minutes(240), 50 + 19 * np.sin(np.arange(240) / 30), name="TI101",
                    unit="degC", color=(200, 30, 30))
    yield chart
    chart.close()


def dark_box(pixels):
    """The rows and columns holding the trend's red: (top, bottom, left, right)."""
    red = (pixels[..., 0] > 150) & (pixels[..., 1] < 90) & (pixels[..., 2] < 90)
    rows, cols = np.nonzero(red)
    return rows.min(), rows.max(), cols.min(), cols.max()


def test_pdf_and_svg_show_the_pngs_chart_with_its_texts(drawn, tmp_path, testing):
    png = testing.read_png(str(_saved(drawn.save_png, tmp_path / "chart.png")))
    drawn.save_pdf(tmp_path / "chart.pdf")
    subprocess.run(["pdftoppm", "-r", "96", "-png", "-singlefile", str(tmp_path / "chart.pdf"),
                    str(tmp_path / "pdf")], check=True)
    drawn.save_svg(tmp_path / "chart.svg")
    subprocess.run(["rsvg-convert", "-b", "white", "-o", str(tmp_path / "svg.png"),
                    str(tmp_path / "chart.svg")], check=True)
    for name in ("pdf.png", "svg.png"):
        other = testing.read_png(str(tmp_path / name))
        assert other.shape == png.shape, name
        assert np.abs(np.subtract(dark_box(other), dark_box(png))).max() <= 2, name
    text = subprocess.run(["pdftotext", str(tmp_path / "chart.pdf"), "-"], check=True,
                          capture_output=True, text=True).stdout
    assert "60 degC" in text and "02:00" in text
    assert ">60 degC</text>" in (tmp_path / "chart.svg").read_text()


def test_png_at_300_dpi_keeps_the_layout_in_inches(drawn, tmp_path, testing):
    small = testing.read_png(str(_saved(drawn.save_png, tmp_path / "screen.png")))
    drawn.save_png(tmp_path / "print.png", dpi=300)
    large = testing.read_png(str(tmp_path / "print.png"))
    assert large.shape == (938, 1250, 4)
    scale = 300 / 96
    np.testing.assert_allclose(np.array(dark_box(large)), np.array(dark_box(small)) * scale,
                               atol=2 * scale)


def test_bad_resolutions_and_paths_are_refused_without_a_file(drawn, tmp_path):
    with pytest.raises(ValueError, match="10 to 2400"):
        drawn.save_pdf(tmp_path / "x.pdf", dpi=5)
    with pytest.raises(TypeError, match="whole number"):
        drawn.save_svg(tmp_path / "x.svg", dpi=300.5)
    with pytest.raises(OSError):
        drawn.save_pdf(tmp_path / "missing" / "x.pdf")
    assert list(tmp_path.iterdir()) == []


def _saved(save, path):
    save(path)
    return path
