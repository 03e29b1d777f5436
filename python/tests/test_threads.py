"""Everything runs on the thread that started the module: calls from any other thread raise
ThreadError and leave the chart as it was; objects let go there are given back here."""

import gc
import threading

import numpy as np
import pytest

import plotvia
from conftest import minutes


def on_another_thread(work):
    """Runs work on a thread of its own; answers what it raised (or None)."""
    raised = []

    def run():
        try:
            work()
        except BaseException as error:
            raised.append(error)

    thread = threading.Thread(target=run, name="worker")
    thread.start()
    thread.join()
    return raised[0] if raised else None


@pytest.mark.parametrize("call", [
    "chart.control.PlotType",
    "setattr(chart.control, 'PlotType', 3)",
    "chart.control.GetMargins()",
    "chart.add_trend(times, values)",
    "chart.to_numpy()",
    "chart.input.double_click(10, 10)",
    "plotvia.SampleSource.from_numpy(times, values)",
    "plotvia.Dispatch('Norvane.ChartTimeScale.1')",
    "plotvia.Chart(100, 100)",
    "plotvia.start('headless')",
])
def test_calls_from_another_thread_raise_thread_error(chart, call):
    control = chart.control
    before = chart.to_numpy()
    scope = {"chart": chart, "plotvia": plotvia, "times": minutes(3), "values": [1.0, 2.0, 3.0]}
    error = on_another_thread(lambda: eval(call, scope))
    assert isinstance(error, plotvia.ThreadError)
    assert isinstance(error, RuntimeError)
    assert "called from thread 'worker'" in str(error)
    assert "thread 'MainThread', which started the module" in str(error)
    assert control.PlotType == 0 and len(chart.trends) == 0
    np.testing.assert_array_equal(chart.to_numpy(), before)


def test_objects_let_go_on_another_thread_are_given_back_here(chart, testing):
    gc.collect()
    chart.control.PlotType  # gives back what earlier tests let go
    start = testing.live_objects()
    held = [chart.control.Trends.Add(), plotvia.SampleSource()]
    made = testing.live_objects()  # a trend comes with its scales and settings objects
    assert made > start + 1
    chart.control.Trends.RemoveAll()  # the trend now lives only through its wrapper

    def let_go():
        held.clear()
        gc.collect()

    assert on_another_thread(let_go) is None  # dropping a wrapper there is no call
    assert testing.live_objects() == made  # not given back there ...
    chart.control.PlotType  # ... but at the next call here
    assert testing.live_objects() == start
