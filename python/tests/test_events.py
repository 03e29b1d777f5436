"""The control's events reach Python callbacks through a real connection-point sink. The
double-clicks come from the headless window system's input driver."""

import numpy as np
import pytest

import plotvia
from conftest import minutes


@pytest.fixture
def clicks(chart):
    chart.add_trend(minutes(60), np.arange(60.0))
    return chart


@pytest.mark.parametrize("button, code, x, y", [
    ("left", 1, 120, 80), ("right", 2, 5, 290), ("middle", 4, 399, 0)])
def test_a_scripted_double_click_reaches_the_callback_with_its_parameters(clicks, button, code,
                                                                          x, y):
    seen = []
    clicks.on("DblClk", lambda *args: seen.append(args))
    clicks.input.double_click(x, y, button=button)
    assert seen == [(code, x, y)]
    assert all(type(a) is int for a in seen[0])


def test_a_single_click_is_no_double_click_nor_two_apart(clicks):
    seen = []
    clicks.on("dblclk", lambda *args: seen.append(args))  # event names ignore case
    clicks.input.click(50, 50)
    clicks.input.wait(600)  # longer than the double-click time
    clicks.input.click(50, 50)
    assert seen == []


def test_connect_delivers_every_event_by_name(clicks):
    seen = []
    with plotvia.connect(clicks.control, lambda name, *args: seen.append((name, args))) as c:
        assert c.interface == "IKvPlotviaEvents"
        assert c.events["DblClk"] == ("Button", "X", "Y")
        assert len(c.events) == 10
        clicks.input.double_click(10, 20)
    clicks.input.double_click(30, 40)  # disconnected: not seen
    assert [e for e in seen if e[0] == "DblClk"] == [("DblClk", (1, 10, 20))]
    assert seen[0] == ("MouseDown", (1, 10, 20))  # the presses of the double click come first
    assert not c.connected


def test_a_callback_may_call_back_into_the_chart(clicks):
    seen = []

    @clicks.on("DblClk")
    def double_clicked(button, x, y):
        seen.append((clicks.control.Trends.Count, clicks.control.GetMargins()[0] > 0))
        clicks.control.Trends.Add()  # and change it

    clicks.input.double_click(100, 100)
    assert seen == [(1, True)]
    assert clicks.control.Trends.Count == 2


def test_an_error_in_a_callback_is_raised_by_the_call_that_caused_the_event(clicks):
    seen = []

    def broken(*args):
        raise KeyError("from the callback")

    clicks.on("DblClk", broken)
    clicks.on("DblClk", lambda *args: seen.append(args))  # the next handler still runs
    with pytest.raises(KeyError, match="from the callback"):
        clicks.input.double_click(10, 10)
    assert seen == [(1, 10, 10)]
    clicks.off("DblClk", broken)
    clicks.input.double_click(20, 20)  # the chart goes on
    assert seen[-1] == (1, 20, 20)


def test_unknown_events_and_sources_are_refused(clicks):
    with pytest.raises(ValueError, match="no event 'DoubleClick'; its events are TrendSelected"):
        clicks.on("DoubleClick", print)
    with pytest.raises(plotvia.ComError, match="no connection point"):
        plotvia.connect(clicks.control.Trends, print)
    with pytest.raises(TypeError, match="callable"):
        plotvia.connect(clicks.control, "print")
