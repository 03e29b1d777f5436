"""plotvia.TableSource: a trend reading one tag of a SQLite table paints what the same samples
from arrays paint, before and after a zoom, while the database hands out a few rows per pixel
column; what cannot be opened raises with the reason."""

import sqlite3

import numpy as np
import pytest

import plotvia

START = 1767225600  # 2026-01-01 00:00:00 UTC


@pytest.fixture
def table(tmp_path):
    rng = np.random.default_rng(31)
    seconds = START + np.cumsum(rng.integers(1, 40, 100000))
    values = np.round(50 + np.cumsum(rng.normal(0, 4, seconds.size)), 3)
    good = rng.random(seconds.size) > 0.001
    path = tmp_path / "samples.db"
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE samples (tag TEXT, time INTEGER, value REAL, quality INTEGER, "
                   "PRIMARY KEY (tag, time)) WITHOUT ROWID")
        db.executemany("INSERT INTO samples VALUES ('FI201', ?, ?, ?)",
                       zip(seconds.tolist(), values.tolist(), np.where(good, -1, 0).tolist()))
    return f"sqlite:{path}", seconds, values, good


def picture(source, start, stop, low, high, zoom=None):
    window = plotvia._plotvia.ChartWindow(400, 240)
    window.control.TimeScale.SetFileTimeRange(start, stop)
    trend = window.control.Trends.Add()
    trend.Markers.IsVisible = False  # markers would need every sample
    trend.BadDataMarkers.IsVisible = True
    trend.TimeScale.SetFileTimeRange(start, stop)
    trend.ValueScale.SetRange(low, high)
    trend.InitFromSamples(source)
    if zoom:
        window.control.Zoom(*zoom)
    pixels = window.to_numpy()
    window.close()
    return pixels


def test_a_table_trend_paints_every_sample_from_a_few_rows(table):
    url, seconds, values, good = table
    source = plotvia.TableSource(url, "samples", "FI201")
    # Before a trend shows it: the tag reduced to 1024 columns.
    assert source.Tag == "FI201" and source.RowsFetched < 4 * 1024 + 1000
    times = (seconds * 1_000_000_000).astype("datetime64[ns]")
    start, stop = plotvia.FileTime(times[0]), plotvia.FileTime(times[-1])
    low, high = values[good].min(), values[good].max()
    every = plotvia.SampleSource.from_numpy(times, values, np.where(good, -1, 0))
    for zoom in (None, (30, 10, 45, 90)):
        reduced = picture(source, start, stop, low, high, zoom)
        assert np.array_equal(reduced, picture(every, start, stop, low, high, zoom)), zoom
    # The overview and the views: far fewer rows than the table holds.
    assert source.RowsFetched < seconds.size / 4


@pytest.mark.parametrize("arguments, says", [
    ({"tag": "TI999"}, "TI999"),
    ({"table": "nothing"}, "nothing"),
    ({"url": "sqlite:/nonexistent/samples.db"}, "nonexistent"),
])
def test_what_cannot_be_opened_raises_the_reason(table, arguments, says):
    given = {"url": table[0], "table": "samples", "tag": "FI201", **arguments}
    with pytest.raises(RuntimeError, match=says):
        plotvia.TableSource(**given)


def test_unknown_readings_are_value_errors(table):
    with pytest.raises(ValueError, match="percent"):
        plotvia.TableSource(table[0], "samples", "FI201", quality_codes="percent")
