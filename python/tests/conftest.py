"""Fixtures of the module's tests: a chart to drive, the test glue, the tree's paths.

The tests run with the interpreter and PYTHONPATH CTest gives them (python/CMakeLists.txt): the
package from the build tree, the headless window system, the registry in memory, TZ=UTC."""

import os
import pathlib

import numpy as np
import pytest

import plotvia
from plotvia._plotvia import _testing

SOURCE_DIR = pathlib.Path(os.environ.get("PLOTVIA_SOURCE_DIR",
                                         pathlib.Path(__file__).resolve().parents[2]))
PROCESS_CSV = SOURCE_DIR / "examples" / "data" / "process.csv"


@pytest.fixture
def testing():
    return _testing


@pytest.fixture
def chart():
    c = plotvia.Chart(400, 300)
    yield c
    c.close()


@pytest.fixture
def output_dir(tmp_path):
    """Where a failing picture comparison leaves its pictures: next to the build when CTest
    runs the tests, else the test's temporary folder."""
    folder = os.environ.get("PLOTVIA_TEST_OUTPUT")
    path = pathlib.Path(folder) if folder else tmp_path
    path.mkdir(parents=True, exist_ok=True)
    return path


def minutes(count, start="2026-03-02T00:00:00"):
    """count times a minute apart."""
    return np.datetime64(start, "s") + np.arange(count) * np.timedelta64(60, "s")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """With PLOTVIA_REQUIRE_ALL set (CI sets it) a test that skips for a missing part of the
    machine fails instead: nothing passes without having run."""
    outcome = yield
    report = outcome.get_result()
    if report.skipped and os.environ.get("PLOTVIA_REQUIRE_ALL", "0") not in ("", "0"):
        report.outcome = "failed"
        report.longrepr = f"skipped, but PLOTVIA_REQUIRE_ALL is set: {report.longrepr}"
