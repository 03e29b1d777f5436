"""plotvia.Chart: the example chart drawn from Python is the one `plotvia render` describes, and
its plot shows what the control draws when it is set up by hand from those facts; its picture
as pixels and as a PNG file, and its real window."""

import csv
import json
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import plotvia
from conftest import PROCESS_CSV, minutes


def read_process_csv(path):
    """The tags of a process-data file and their units (its times have no offset: the tests run
    in UTC). A sample that its quality column marks bad (other than -1) has no usable value, as
    the chart's reader takes it."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    units = {}
    if body[0][0] == "unit":
        units = {name: unit for name, unit in zip(header[1:], body[0][1:]) if unit}
        body = body[1:]
    times = np.array([row[0] for row in body], dtype="datetime64[s]")
    columns, qualities = {}, {}
    for j, name in enumerate(header[1:], 1):
        cells = [row[j] for row in body]
        if name.endswith(".quality"):
            qualities[name[:-len(".quality")]] = cells
        else:
            columns[name] = np.array([float(c) if c else np.nan for c in cells])
    for tag, cells in qualities.items():
        columns[tag][np.array([c not in ("", "-1") for c in cells])] = np.nan
    return times, columns, units


def with_units(path, target, units):
    """A copy of the process-data file with these units in its units line."""
    with open(path) as f:
        header = f.readline()
        f.readline()  # the file's own units
        body = f.read()
    with open(target, "w") as f:
        f.write(header + ",".join(["unit"] + units) + "\n" + body)
    return target


def compare_pictures(actual, expected, name, output_dir, testing):
    """Exact comparison; a difference leaves actual, expected and difference pictures."""
    assert actual.shape == expected.shape
    differ = (actual != expected).any(axis=2)
    if differ.any():
        testing.write_png(actual, str(output_dir / f"{name}-actual.png"))
        testing.write_png(expected, str(output_dir / f"{name}-expected.png"))
        testing.write_png(np.where(differ[..., None], 255, 0).astype(np.uint8).repeat(3, axis=2),
                          str(output_dir / f"{name}-difference.png"))
        y, x = np.argwhere(differ)[0]
        pytest.fail(f"{differ.sum()} pixels differ, the first at ({x}, {y}): "
                    f"{actual[y, x]} instead of {expected[y, x]}; pictures in {output_dir}")


# The options of `plotvia render` and the same chart through the convenience layer: its
# arguments, those of Chart and add_trend, the time range set (as --from and --to), and the
# units of the file's columns (none: the example file's own).
RENDERS = {
    "defaults": ([], {}, {}, None, None),
    "stepped-wide-morning-no-legend": (
        ["--stepped", "--line-width", "2", "--no-legend", "--from", "2026-03-02T06:00:00",
         "--to", "2026-03-02T09:30:00"],
        {"legend": False}, {"stepped": True, "line_width": 2},
        ("2026-03-02T06:00:00", "2026-03-02T09:30:00"), None),
    "units-markers-half-hour": (
        ["--markers", "circle", "--from", "2026-03-02T06:00:00", "--to", "2026-03-02T06:30:00"],
        {}, {"markers": 3}, ("2026-03-02T06:00:00", "2026-03-02T06:30:00"),
        ["degC", "degC", "bar", "m3/h", "", "%"]),
    "no-units": ([], {}, {}, None, ["", "", "", "", "", ""]),
}


def automation_date(iso):
    """An ISO 8601 text of the description (UTC) as an automation date."""
    since = np.datetime64(iso[:19], "s") - np.datetime64("1899-12-30T00:00:00", "s")
    return since / np.timedelta64(86400, "s")


def kept_samples(times, values, start, stop):
    """The samples inside start .. stop and the nearest one on each side, as a chart keeps them
    so that its lines reach the plot's edges."""
    first = max(np.searchsorted(times, start, side="left") - 1, 0)
    last = min(np.searchsorted(times, stop, side="right") + 1, len(times))
    return times[first:last], values[first:last]


def drawn_by_hand(facts, grid, times, columns, options, testing):
    """A control set up through its own interfaces alone, from the facts a description gives
    (the plot's place, the time range and its ticks, each trend's colour and value range), the
    grid's divisions and the trends' options: what the chart's plot must show, drawn without
    the look."""
    window = plotvia._plotvia.ChartWindow(*facts["size"])
    control = window.control
    for name, value in grid.items():
        setattr(control.Grid, name, value)
    axis = facts["time_axis"]
    first, last = (np.datetime64(axis[end][:19], "s") for end in ("from", "to"))
    start, stop = plotvia.FileTime(first), plotvia.FileTime(last)
    control.TimeScale.SetFileTimeRange(start, stop)
    testing.set_time_ticks(control, [automation_date(label["time"]) for label in axis["labels"]],
                           [label["text"] for label in axis["labels"]])
    value_axes = {tag: each for each in facts["value_axes"] for tag in each["tags"]}
    for described in facts["trends"]:
        trend = control.Trends.Add()
        red, green, blue = (int(described["color"][i:i + 2], 16) for i in (1, 3, 5))
        trend.ForeColor = red | green << 8 | blue << 16
        trend.LineWidth = options.get("line_width", 0)
        trend.Stepped = options.get("stepped", False)
        markers = options.get("markers", 0)
        trend.Markers.Style = markers
        trend.Markers.IsVisible = markers != 0
        trend.MarkerFrequency = 0 if markers else -1
        trend.TimeScale.SetFileTimeRange(start, stop)
        shown = value_axes[described["name"]]
        trend.ValueScale.IsVisible = shown["tags"][0] == described["name"]
        trend.InitFromSamples(plotvia.SampleSource.from_numpy(
            *kept_samples(times, columns[described["name"]], first, last)))
        trend.ValueScale.SetRange(shown["min"], shown["max"])
    # The plot's place last: the trends' axes would fit the margins to their labels again.
    width, height = facts["size"]
    left, top, right, bottom = facts["plot"]
    control.SetMargins(left - 1, width - right - 1, top - 1, height - bottom - 1)  # and a border
    pixels = window.to_numpy()
    window.close()
    return pixels


@pytest.mark.parametrize("case", RENDERS)
def test_the_example_chart_from_python_is_the_one_plotvia_render_describes(case, tmp_path,
                                                                          output_dir, testing):
    arguments, chart_options, options, window, file_units = RENDERS[case]
    data = PROCESS_CSV if file_units is None else with_units(PROCESS_CSV, tmp_path / "units.csv",
                                                             file_units)
    described = tmp_path / "render.json"
    subprocess.run([os.environ["PLOTVIA_CLI"], "render", str(data), "-o",
                    str(tmp_path / "render.png"), "--describe", str(described), *arguments],
                   check=True, env=dict(os.environ, TZ="UTC"))
    facts = json.loads(described.read_text())
    times, columns, units = read_process_csv(data)
    chart = plotvia.Chart(800, 600, **chart_options)
    if window is not None:
        chart.set_time_range(*(np.datetime64(t, "s") for t in window))
    for tag, values in columns.items():
        chart.add_trend(times, values, name=tag, unit=units.get(tag), **options)
    # What the command describes, the chart from Python says of itself.
    assert chart.describe() == facts
    assert [t["name"] for t in facts["trends"]] == list(columns)
    start, stop = chart.time_range
    assert facts["time_axis"]["from"].startswith(str(start.astype("datetime64[s]")))
    # Its plot is what the control draws when set up by hand from the facts (and the grid's
    # divisions, which the description does not give).
    grid = {name: getattr(chart.control.Grid, name)
            for name in ("DivisionsX", "DivisionsY", "SubDivisionsX", "SubDivisionsY")}
    left, top, right, bottom = facts["plot"]
    plot = (slice(top, bottom), slice(left, right))
    compare_pictures(chart.to_numpy()[plot],
                     drawn_by_hand(facts, grid, times, columns, options, testing)[plot],
                     f"plot-{case}", output_dir, testing)
    chart.close()


def test_the_picture_as_pixels_is_the_picture_in_the_file(chart, tmp_path, testing):
    chart.add_trend(minutes(90), np.linspace(0, 1, 90) ** 2, color=(200, 30, 30))
    pixels = chart.to_numpy()
    assert pixels.shape == (300, 400, 4) and pixels.dtype == np.uint8
    assert (pixels[..., 3] == 255).all()
    path = tmp_path / "chart.png"
    chart.save_png(path)
    np.testing.assert_array_equal(testing.read_png(str(path)), pixels)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["chart.png"]  # no temporary left
    # The trend's colour is on the picture.
    assert ((pixels[..., 0] == 200) & (pixels[..., 1] == 30) & (pixels[..., 2] == 30)).any()


def test_a_picture_that_cannot_be_written_leaves_no_file(chart, tmp_path):
    with pytest.raises(OSError):
        chart.save_png(tmp_path / "missing" / "chart.png")
    (tmp_path / "taken").mkdir()
    with pytest.raises(OSError):
        chart.save_png(tmp_path / "taken")  # a folder of that name
    assert sorted(p.name for p in tmp_path.iterdir()) == ["taken"]


@pytest.mark.parametrize("color, expected", [
    ("#c81e1e", 0x1E1EC8), ((0, 90, 200), 0xC85A00), (0x336699, 0x336699)])
def test_colours_become_automation_colours(chart, color, expected):
    trend = chart.add_trend(minutes(3), [1, 2, 3], color=color)
    assert trend.ForeColor & 0xFFFFFF == expected  # stored with the palette flag


def test_bad_chart_arguments_are_refused(chart):
    with pytest.raises(ValueError, match="1 to 16384 pixels"):
        plotvia.Chart(0, 300)
    with pytest.raises(ValueError, match="'#rrggbb'"):
        chart.add_trend(minutes(3), [1, 2, 3], color="red")
    chart.add_trend(minutes(3), [1, 2, 3], name="TI101")
    with pytest.raises(ValueError, match="already has a trend named 'TI101'"):
        chart.add_trend(minutes(3), [1, 2, 3], name="TI101")
    with pytest.raises(ValueError, match="marker style from 0"):
        chart.add_trend(minutes(3), [1, 2, 3], markers=14)
    with pytest.raises(ValueError, match="stop must come after start"):
        chart.set_time_range(np.datetime64("2026-03-02T01:00"), np.datetime64("2026-03-02"))
    chart.close()
    assert not chart.is_open
    for call in (chart.to_numpy, lambda: chart.add_trend(minutes(3), [1, 2, 3])):
        with pytest.raises(RuntimeError, match="closed"):
            call()


def test_the_time_range_holds_every_trend_on_whole_clock_steps(chart):
    early = chart.add_trend(minutes(10), np.arange(10.0))
    late = chart.add_trend(minutes(10, start="2026-03-02T00:30:00"), np.arange(10.0))
    assert chart.trends["trend 1"] == early  # laid out again, the first trend stays itself
    for scale in (chart.control.TimeScale, early.TimeScale, late.TimeScale):
        assert scale.StartFileTime == plotvia.FileTime(np.datetime64("2026-03-02T00:00:00"))
        assert scale.StopFileTime == plotvia.FileTime(np.datetime64("2026-03-02T00:40:00"))


def test_samples_at_one_instant_show_the_half_hour_around_it(chart):
    chart.add_trend([np.datetime64("2026-03-02T10:00:00")], [1.0])
    scale = chart.control.TimeScale
    assert scale.StartFileTime == plotvia.FileTime(np.datetime64("2026-03-02T09:30:00"))
    assert scale.StopFileTime == plotvia.FileTime(np.datetime64("2026-03-02T10:30:00"))


def test_view_needs_a_real_window_system(chart):
    with pytest.raises(RuntimeError, match=r"plotvia.start\('x11'\)"):
        chart.view(seconds=0.1)


X11_SCRIPT = textwrap.dedent("""
    import sys
    import numpy as np
    import plotvia
    plotvia.start("x11")
    chart = plotvia.Chart(320, 240, title="plotvia test")
    chart.add_trend(np.datetime64("2026-03-02") + np.arange(60) * np.timedelta64(1, "m"),
                    np.sin(np.arange(60) / 9.0))
    chart.view(seconds=0.3)                # a real window, its loop running
    np.save(sys.argv[1], chart.to_numpy())
    chart.input.key("q", pump=False)       # through the X server, into the window's loop
    chart.view(seconds=20)
    print("closed" if not chart.is_open else "still open")
""")


@pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="no X display")
def test_view_shows_a_real_window_that_q_closes(tmp_path, testing):
    pixels = tmp_path / "x11.npy"
    env = dict(os.environ)
    env.pop("PLOTVIA_BACKEND", None)
    done = subprocess.run([sys.executable, "-c", X11_SCRIPT, str(pixels)], env=env,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "closed"
    # The window showed the chart the headless system draws.
    chart = plotvia.Chart(320, 240)
    chart.add_trend(minutes(60), np.sin(np.arange(60) / 9.0))
    np.testing.assert_array_equal(np.load(pixels), chart.to_numpy())
    chart.close()
