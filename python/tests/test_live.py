"""Live data from Python: samples appended to a chart that follows its newest data draw what
loading them at once draws, the chart moves on and its value axis widens, the user's zoom pauses
following and resume comes back; a chart that does not follow takes them in a new layout."""

import datetime

import numpy as np
import pytest

import plotvia

START = np.datetime64("2026-03-02T00:00:00", "s")


def samples(first, count):
    seconds = np.arange(first, first + count)
    return START + seconds.astype("timedelta64[s]"), 50 + 10 * np.sin(seconds / 30.0)


def test_appended_samples_draw_as_loaded_ones_and_the_chart_follows():
    times, values = samples(0, 600)
    with plotvia.Chart(400, 300) as live, plotvia.Chart(400, 300) as loaded:
        live.add_trend(times[:500], values[:500], name="TI101", unit="degC")
        live.follow(window=datetime.timedelta(minutes=2))
        assert live.following and not live.paused
        for start in range(500, 600, 25):  # four appends
            live.append("TI101", times[start:start + 25], values[start:start + 25])
        first, last = live.time_range
        assert last - first == np.timedelta64(120, "s")
        assert last >= times[-1] and last - times[-1] < np.timedelta64(1, "s")

        loaded.add_trend(times, values, name="TI101", unit="degC")
        loaded.follow(window=120)
        assert np.array_equal(live.to_numpy(), loaded.to_numpy())


def test_a_value_beyond_the_axis_widens_it_and_a_zoom_pauses():
    times, values = samples(0, 300)
    with plotvia.Chart(400, 300) as chart:
        trend = chart.add_trend(times, values, name="TI101")
        chart.follow(60, clock=False)
        chart.append("TI101", [times[-1] + np.timedelta64(1, "s")], [900.0])
        assert trend.ValueScale.Stop >= 900.0
        chart.zoom_area(10, 50)
        assert chart.paused
        before = chart.time_range
        chart.append("TI101", [times[-1] + np.timedelta64(2, "s")], [55.0])
        assert chart.time_range == before
        chart.resume()
        assert not chart.paused and chart.zoom_level == 0
        chart.stop_following()
        assert not chart.following
        with pytest.raises(ValueError):
            chart.follow(0)
        with pytest.raises(KeyError):
            chart.append("nothing", [times[0]], [1.0])


def test_a_chart_that_does_not_follow_holds_appended_samples_in_its_time_range():
    times, values = samples(0, 300)
    with plotvia.Chart(400, 300) as chart:
        chart.add_trend(times, values, name="TI101", quality=np.full(300, -1))
        later = times[-1] + np.timedelta64(3600, "s")
        chart.append("TI101", [later], [40.0], quality=[-1])
        assert chart.time_range[1] >= later
        with pytest.raises(ValueError):
            chart.append("TI101", [later], [1.0, 2.0])


@pytest.mark.parametrize("held, added, uncertain, bad", [
    ([192, 192], [64], 1, 0),           # OPC DA: 64 is uncertain
    ([0, 0x80000000], [0], 0, 1),       # OPC UA: 0 is good
])
def test_automatic_quality_codes_of_an_append_are_decided_with_those_held(held, added, uncertain,
                                                                          bad):
    times, values = samples(0, 2)
    with plotvia.Chart(400, 300) as chart:
        chart.add_trend(times, values, name="TI101", quality=np.array(held, dtype=np.uint32),
                        quality_codes="auto")
        chart.append("TI101", [times[-1] + np.timedelta64(1, "s")], [3.0],
                     quality=np.array(added, dtype=np.uint32))
        trend = chart.describe()["trends"][0]
        assert (trend["uncertain"], trend["bad"]) == (uncertain, bad)
