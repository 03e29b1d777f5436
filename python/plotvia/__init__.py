"""The Plotvia chart control from Python.

Two layers:

* Late binding, as a script host sees the control: ``plotvia.Dispatch`` wraps any automation
  object, ``plotvia.SampleSource`` is the in-memory sample source (``from_numpy`` fills it from
  arrays), ``plotvia.TableSource`` one tag of a database table (SQLite or PostgreSQL, reduced
  by the database to what the trend's pixel columns show), ``plotvia.connect`` delivers an object's events to a Python callable, and failures
  raise ``plotvia.ComError`` with the status code.
* A thin convenience layer on top: ``plotvia.Chart`` (a chart in a window of its own, trends from
  arrays, the picture as PNG or numpy array, a real window, events as callbacks).

Everything runs on the thread that started the module (its first use, or ``plotvia.start``);
calls from any other thread raise ``plotvia.ThreadError``.
"""

from ._plotvia import (
    BoundMember,
    ComError,
    Connection,
    Dispatch,
    FileTime,
    Missing,
    Ref,
    SampleSource,
    TableSource,
    ThreadError,
    Unknown,
    UnknownMemberError,
    backend,
    connect,
    start,
)
from ._plotvia import __version__
from .chart import Chart

__all__ = [
    "__version__",
    "BoundMember",
    "Chart",
    "ComError",
    "Connection",
    "Dispatch",
    "FileTime",
    "Missing",
    "Ref",
    "SampleSource",
    "TableSource",
    "ThreadError",
    "Unknown",
    "UnknownMemberError",
    "backend",
    "connect",
    "start",
]
