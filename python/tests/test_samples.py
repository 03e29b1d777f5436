"""Samples in from arrays: SampleSource.from_numpy and what the source then holds."""

import datetime as dt

import numpy as np
import pytest

import plotvia

UTC = dt.timezone.utc
START = np.datetime64("2026-03-02T00:00:00", "ns")
# Three samples a minute and a half apart, as nanoseconds since 1970 (what to_numpy gives).
EXPECTED = (START + np.array([0, 90, 180]) * np.timedelta64(1, "s")).astype("datetime64[ns]")
SECONDS = (EXPECTED - np.datetime64(0, "s")) / np.timedelta64(1, "s")


def aware(seconds, hours):
    zone = dt.timezone(dt.timedelta(hours=hours))
    return dt.datetime.fromtimestamp(seconds, UTC).astimezone(zone)


TIMES = {
    "datetime64[ns]": EXPECTED,
    "datetime64[us]": EXPECTED.astype("datetime64[us]"),
    "datetime64[s]": EXPECTED.astype("datetime64[s]"),
    "float seconds": SECONDS,
    "int seconds": SECONDS.astype(np.int64),
    "naive datetimes": [dt.datetime(2026, 3, 2) + dt.timedelta(seconds=s) for s in (0, 90, 180)],
    "aware datetimes": [aware(s, 5.5) for s in SECONDS],
}


@pytest.mark.parametrize("form", TIMES)
def test_times_in_every_form_become_the_same_instants(form):
    source = plotvia.SampleSource.from_numpy(TIMES[form], [1.0, 2.0, 3.0])
    times, values, quality = source.to_numpy()
    np.testing.assert_array_equal(times, EXPECTED)
    np.testing.assert_array_equal(values, [1.0, 2.0, 3.0])
    assert source.time_range() == (plotvia.FileTime(EXPECTED[0]), plotvia.FileTime(EXPECTED[-1]))


def test_coarse_and_fine_units_keep_their_instants():
    days = np.array(["1601-01-01", "9999-12-31"], dtype="datetime64[D]")
    first, last = plotvia.SampleSource.from_numpy(days, [1, 2]).time_range()
    assert (first.ticks, last.ticks) == (0, (2958465 + 109205) * 864000000000)
    epoch = np.array([0], dtype="datetime64[h]")
    assert plotvia.SampleSource.from_numpy(epoch, [1]).time_range()[0].ticks == 116444736000000000
    # Ticks are 100 ns: finer times are rounded down to them, before 1970 as after.
    fine = np.array([-150, 150], dtype="datetime64[ns]")
    first, last = plotvia.SampleSource.from_numpy(fine, [1, 2]).time_range()
    assert (last.ticks - first.ticks, first.ticks) == (3, 116444736000000000 - 2)


def test_values_without_a_number_are_samples_without_a_value():
    source = plotvia.SampleSource.from_numpy(EXPECTED, [np.nan, np.inf, 4])
    _, values, quality = source.to_numpy()
    assert np.isnan(values[:2]).all() and values[2] == 4
    np.testing.assert_array_equal(quality, [0, 0, -1])  # bad where there is no value
    # Late bound, the source says the same.
    assert source.SampleValue(1) is None and source.SampleValue(3) == 4.0
    assert (source.MinValue, source.MaxValue, source.Count) == (4.0, 4.0, 3)
    given = plotvia.SampleSource.from_numpy(EXPECTED, [1, 2, 3], quality=np.array([-1, 0, 192]))
    np.testing.assert_array_equal(given.to_numpy()[2], [-1, 0, 192])
    # Values of bad quality are kept but are not the source's range, as in a CSV file.
    assert (given.MinValue, given.MaxValue) == (1.0, 1.0)


UA_UNCERTAIN, UA_BAD = 0x40000000, 0x80000000


@pytest.mark.parametrize("quality, codes, uncertain, drawn", [
    ([-1, 192, 0], "minus-one", "keep", [1.0]),
    ([192, 64, 0], "opc-da", "keep", [1.0, 2.0]),
    ([192, 64, 0], "opc-da", "bad", [1.0]),
    ([0, UA_UNCERTAIN, UA_BAD], "opc-ua", "keep", [1.0, 2.0]),
    (np.array([0, UA_UNCERTAIN, UA_BAD], np.uint32), "auto", "keep", [1.0, 2.0]),
    ([216, 64, 0], "auto", "keep", [1.0, 2.0]),
    ([-1, 64, 0], "auto", "keep", [1.0]),  # -1 among them: minus-one
])
def test_qualities_are_read_by_their_convention(quality, codes, uncertain, drawn):
    source = plotvia.SampleSource.from_numpy(EXPECTED, [1.0, 2.0, 3.0], quality,
                                             quality_codes=codes, uncertain=uncertain)
    # The samples drawn are the source's range.
    assert (source.MinValue, source.MaxValue) == (min(drawn), max(drawn))


def test_a_quality_convention_is_one_of_the_known():
    with pytest.raises(ValueError, match="quality_codes is 'auto', 'minus-one'"):
        plotvia.SampleSource.from_numpy(EXPECTED, [1, 2, 3], [-1, -1, -1], quality_codes="da")
    with pytest.raises(ValueError, match="uncertain is 'keep' or 'bad'"):
        plotvia.SampleSource.from_numpy(EXPECTED, [1, 2, 3], [-1, -1, -1], uncertain="drop")


def test_a_long_column_filled_by_several_threads_names_its_first_bad_time():
    times = np.datetime64("2026-03-02", "s") + np.arange(400_000) * np.timedelta64(1, "s")
    times[[350_000, 150_001, 300_000]] = np.datetime64("NaT")
    with pytest.raises(ValueError, match=r"times\[150001\] = NaT"):
        plotvia.SampleSource.from_numpy(times, np.zeros(len(times)))


def test_samples_out_of_order_are_sorted_keeping_equal_times_in_order():
    times = EXPECTED[[2, 0, 1, 0]]
    source = plotvia.SampleSource.from_numpy(times, [30.0, 10.0, 20.0, 11.0])
    np.testing.assert_array_equal(source.to_numpy()[1], [10.0, 11.0, 20.0, 30.0])


def test_integers_and_booleans_are_values_too():
    _, values, _ = plotvia.SampleSource.from_numpy(EXPECTED, np.array([1, 0, 1], bool)).to_numpy()
    np.testing.assert_array_equal(values, [1.0, 0.0, 1.0])


@pytest.mark.parametrize("times, values, quality, error, message", [
    (EXPECTED, [1.0, 2.0], None, ValueError, "differ in length"),
    (EXPECTED.reshape(3, 1), [1.0, 2.0, 3.0], None, ValueError, "one-dimensional"),
    (np.array(["2026-03-02", "NaT", "2026-03-03"], "datetime64[s]"), [1, 2, 3], None,
     ValueError, r"times\[1\] = NaT is not a time"),
    (np.array(["1500-01-01"], "datetime64[D]"), [1], None, ValueError, "from 1601 to 9999"),
    (np.array([np.nan]), [1], None, ValueError, r"times\[0\]"),
    (np.array(["noon"]), [1], None, TypeError, "datetime64 or seconds"),
    (EXPECTED, ["a", "b", "c"], None, TypeError, "values must be numbers"),
    (EXPECTED, [1, 2, 3], [-1.0, 0.0, 0.0], TypeError, "quality must be integers"),
    (EXPECTED, [1, 2, 3], [-1, 0], ValueError, "quality has 2 entries"),
    (EXPECTED, [1, 2, 3], [-1, 0, 2**40], ValueError, r"quality\[2\] does not fit"),
])
def test_bad_columns_are_refused_and_say_where(times, values, quality, error, message):
    with pytest.raises(error, match=message):
        plotvia.SampleSource.from_numpy(times, values, quality)


def test_a_pandas_column_goes_in_through_the_same_call():
    pd = pytest.importorskip("pandas")
    index = pd.date_range("2026-03-02", periods=3, freq="90s")
    frame = pd.DataFrame({"TI101": [180.0, None, 181.5]}, index=index)
    source = plotvia.SampleSource.from_numpy(frame.index, frame["TI101"])
    times, values, quality = source.to_numpy()
    np.testing.assert_array_equal(times, EXPECTED)
    assert np.isnan(values[1]) and list(quality) == [-1, 0, -1]
    # Times with a zone are instants: converted to UTC.
    berlin = index.tz_localize("UTC").tz_convert("Europe/Berlin")
    np.testing.assert_array_equal(plotvia.SampleSource.from_numpy(berlin, [1, 2, 3])
                                  .to_numpy()[0], EXPECTED)
    # A time column and a nullable column with missing values.
    table = pd.DataFrame({"time": berlin, "v": pd.array([1.5, pd.NA, 3.0], dtype="Float64")})
    times, values, _ = plotvia.SampleSource.from_numpy(table["time"], table["v"]).to_numpy()
    np.testing.assert_array_equal(times, EXPECTED)
    assert values[0] == 1.5 and np.isnan(values[1])


def test_a_trend_reads_the_source_it_is_given(chart):
    times = START + np.arange(1000) * np.timedelta64(1, "s")
    values = np.sin(np.arange(1000) / 50.0) * 10 + 50
    values[500:510] = np.nan
    trend = chart.add_trend(times, values, name="TI101")
    scale = trend.ValueScale
    assert scale.Start <= 40.0 and scale.Stop >= 60.0  # autoscaled around the data
    shown = chart.control.TimeScale  # on whole clock steps around the samples
    assert shown.StartFileTime.ticks <= plotvia.FileTime(times[0]).ticks
    assert shown.StopFileTime.ticks >= plotvia.FileTime(times[-1]).ticks
