"""plotvia.Chart in the hands of a script and of a person: zoom by script and with the mouse
(the headless input driver, and the test display's real pointer in view()), positions in events
as instants, a BackColor the host sets, and the module's version."""

import os
import pathlib
import re
import subprocess
import sys
import textwrap
from datetime import datetime, timezone

import numpy as np
import pytest

import plotvia
from conftest import SOURCE_DIR, minutes

START = np.datetime64("2026-03-02T00:00:00", "ns")
HOUR = np.timedelta64(3600, "s")


@pytest.fixture
def day(chart):
    """A chart of two hours, a sample a minute."""
    chart.add_trend(minutes(121), np.sin(np.arange(121) / 9.0), name="TI101")
    assert chart.time_range == (START, START + 2 * HOUR)
    return chart


def band(chart, x0, x1):
    """A rubber band across the plot's middle, from x0 to x1."""
    chart.input.wait(600)  # no double click with an earlier press
    chart.input.drag(x0, 100, x1, 200)


def zoom_by_area(chart):
    return chart.zoom_area(25, 75)


def zoom_by_instants(chart):
    return chart.zoom(START + np.timedelta64(1800, "s"), START + np.timedelta64(5400, "s"))


def zoom_by_member(chart):
    chart.control.Zoom(100, 0, 25, 75)
    return chart.zoom_level == 1


def zoom_by_mode_and_band(chart):
    chart.control.StartZoomMode()
    band(chart, 150, 300)
    return chart.zoom_level == 1


@pytest.mark.parametrize("zoom", [zoom_by_area, zoom_by_instants, zoom_by_member,
                                  zoom_by_mode_and_band])
def test_a_script_zooms_in_and_out(day, zoom):
    levels = []
    day.on("ZoomChanged", levels.append)
    assert zoom(day)
    assert day.zoom_level == 1 and levels == [1]
    start, stop = day.time_range
    assert START < start < stop < START + 2 * HOUR
    # The trend shows what the chart shows.
    trend = day.trends["TI101"].TimeScale
    assert (int(trend.StartFileTime), int(trend.StopFileTime)) == tuple(
        int(plotvia.FileTime(t)) for t in (start, stop))
    day.unzoom()
    assert day.zoom_level == 0 and levels == [1, 0]
    assert day.time_range == (START, START + 2 * HOUR)


def test_a_zoom_to_instants_shows_them_exactly(day):
    start, stop = START + np.timedelta64(1234567, "ms"), START + np.timedelta64(4000001, "ms")
    assert day.zoom(start, stop)
    assert day.time_range == (start, stop)
    with pytest.raises(ValueError, match="stop must come after start"):
        day.zoom(stop, start)


def test_ten_levels_are_the_most(day):
    for level in range(1, 11):
        assert day.zoom_area(10, 90)
    assert not day.zoom_area(10, 90)
    assert day.zoom_level == 10
    day.unzoom(3)
    assert day.zoom_level == 7


def test_every_level_down_to_below_a_millisecond_keeps_a_time_label(chart):
    # Ten days, so the deepest levels show less than a millisecond.
    chart.add_trend(START + np.array([0, 10 * 86400], "timedelta64[s]"), [1.0, 2.0], name="A")
    for level in range(1, 11):
        assert chart.zoom_area(45, 55)
        start, stop = chart.time_range
        labels = chart.describe()["time_axis"]["labels"]
        texts = [label["text"] for label in labels]
        assert texts and len(set(texts)) == len(texts), (level, texts)
        for label in labels:  # each at the instant it reads
            at = datetime.fromisoformat(label["time"]).astimezone(timezone.utc)
            assert start <= np.datetime64(at.replace(tzinfo=None)) <= stop, (level, label)


def test_a_band_selects_and_positions_come_as_instants(day):
    selections, moves = [], []
    day.on("AreaSelectionChanged", lambda *args: selections.append(args))
    day.on("ScooterMoved", lambda *args: moves.append(args))
    band(day, 150, 300)
    selected, start, stop, bottom, top = selections[-1]
    assert selected and START < start < stop < START + 2 * HOUR
    assert 0 <= bottom < top <= 100
    assert day.zoom_level == 0  # a selection, not a zoom

    # A scooter dragged along the plot: the instant it went to.
    handle = day.control.Scooters.AddAtLocation(50)
    left = day.control.GetMargins()[0]
    width = day.size[0] - left - day.control.GetMargins()[1]
    x = left + width // 2
    day.input.wait(600)
    day.input.drag(x, 150, x + width // 4, 150)
    assert moves and moves[-1][0] == handle
    moved_to = moves[-1][1]
    assert isinstance(moved_to, np.datetime64)
    assert abs(moved_to - (START + np.timedelta64(5400, "s"))) < np.timedelta64(120, "s")


def test_a_backcolor_the_host_sets_shows_and_the_default_keeps_the_gradient(day):
    themed = day.to_numpy()
    day.control.BackColor = 0x0000C8  # red, as an automation colour 0x00BBGGRR
    red = day.to_numpy()
    assert tuple(red[150, 398, :3]) == (200, 0, 0)
    assert tuple(red[298, 200, :3]) == (200, 0, 0)
    day.control.BackColor = 0x02FFFFFF  # the control's default white
    np.testing.assert_array_equal(day.to_numpy(), themed)


def test_a_backcolor_from_a_property_file_shows_in_plotvia_render(tmp_path, testing):
    properties = tmp_path / "red.properties"
    properties.write_text("# plotvia properties 1\nBackColor=UI4:200\n")
    picture = tmp_path / "red.png"
    subprocess.run([os.environ["PLOTVIA_CLI"], "render",
                    str(SOURCE_DIR / "examples" / "data" / "process.csv"), "-o", str(picture),
                    "--size", "400x300", "--properties", str(properties)], check=True)
    pixels = testing.read_png(str(picture))
    assert tuple(pixels[150, 398, :3]) == (200, 0, 0)


def test_the_version_is_the_librarys():
    header = (SOURCE_DIR / "include" / "plotvia" / "Version.h").read_text()
    expected = re.search(r'#define PLOTVIA_VERSION_STRING "([0-9.]+)"', header).group(1)
    assert plotvia.__version__ == expected
    shown = subprocess.run([os.environ["PLOTVIA_CLI"], "--version"], check=True,
                           capture_output=True, text=True).stdout
    assert expected in shown


X11_ZOOM = textwrap.dedent("""
    import sys
    import numpy as np
    import plotvia
    from plotvia._plotvia import _testing
    plotvia.start("x11")
    chart = plotvia.Chart(400, 300, title="plotvia zoom")
    chart.add_trend(np.datetime64("2026-03-02") + np.arange(121) * np.timedelta64(1, "m"),
                    np.sin(np.arange(121) / 9.0))
    x, y = _testing.screen_origin(chart.control)
    corner = tuple(chart.to_numpy()[150, 398, :3])
    for _ in range(200):                   # until the display shows the chart
        chart.view(seconds=0.02)
        if _testing.screen_pixel(x + 398, y + 150) == corner:
            break
    _testing.real_pointer_to(x + 150, y + 100)
    _testing.real_left_button(True)        # a person drags a rubber band over the plot
    _testing.real_pointer_to(x + 220, y + 150)
    _testing.real_pointer_to(x + 300, y + 200)
    _testing.real_left_button(False)
    _testing.real_pointer_to(32767, 32767)  # off to the screen's corner, away from later windows
    _testing.real_key("q")                 # and closes the window
    chart.view(seconds=20)
    print(chart.zoom_level, *chart.time_range)
""")


@pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="no X display")
def test_a_rubber_band_on_the_test_display_zooms_in_view():
    env = dict(os.environ)
    env.pop("PLOTVIA_BACKEND", None)
    done = subprocess.run([sys.executable, "-c", X11_ZOOM], env=env, capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    level, start, stop = done.stdout.split()
    assert level == "1"
    assert np.datetime64("2026-03-02T00:00") < np.datetime64(start) < np.datetime64(stop) \
        < np.datetime64("2026-03-02T02:00")
