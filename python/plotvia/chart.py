"""plotvia.Chart: a chart in a window of its own, filled from arrays.

A thin layer over the automation objects; ``chart.control`` is the control itself (a
``plotvia.Dispatch`` of IKvPlotvia) for everything the layer does not cover::

    chart = plotvia.Chart(800, 600)
    chart.add_trend(times, values, name="TI101", color="#c81e1e")
    chart.save_png("chart.png")
    pixels = chart.to_numpy()            # height x width x 4, RGBA
    chart.on("DblClk", lambda button, x, y: print(button, x, y))
    chart.control.Grid.DivisionsX = 4    # any member, late bound
"""

import os

from . import _plotvia

# The line colours trends get in turn, as `plotvia render` gives them to the columns of a file:
# twelve that stay apart on white and for colour-blind readers, the most separable first.
DEFAULT_COLORS = ("#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#56b4e9", "#332288",
                  "#999933", "#882255", "#8c510a", "#a50026", "#1b7837")


def ole_color(color):
    """An automation colour (0x00BBGGRR) from "#rrggbb", an (r, g, b) tuple or an int.

    An int is taken as the automation colour itself, so system colours pass as they are
    (0x80000005 is the window background)."""
    if isinstance(color, str):
        text = color.lstrip("#")
        if len(text) != 6:
            raise ValueError(f"a colour is '#rrggbb', not {color!r}")
        red, green, blue = (int(text[i:i + 2], 16) for i in (0, 2, 4))
    elif isinstance(color, tuple):
        red, green, blue = color
    elif isinstance(color, int):
        return color
    else:
        raise TypeError(f"a colour is '#rrggbb', (r, g, b) or an automation colour, not {color!r}")
    for part in (red, green, blue):
        if not 0 <= part <= 255:
            raise ValueError(f"colour parts are 0 to 255, not {color!r}")
    return red | green << 8 | blue << 16


class _Input:
    """Scripted input in the chart's client coordinates: the window system's input driver
    (headless: a simulated mouse and keyboard; x11: synthetic events through the X server).
    Each step is taken, and what it causes dispatched, before the call returns, unless
    pump=False queues it for a message loop to come (such as view())."""

    def __init__(self, window):
        self._window = window

    def move(self, x, y, pump=True):
        self._window.move_to(x, y, pump)

    def press(self, button="left", pump=True):
        self._window.press(button, True, pump)

    def release(self, button="left", pump=True):
        self._window.press(button, False, pump)

    def click(self, x, y, button="left", pump=True):
        self._window.click(x, y, button, False, pump)

    def double_click(self, x, y, button="left", pump=True):
        self._window.click(x, y, button, True, pump)

    def key(self, key, pump=True):
        """A key press and release: a letter or digit, a name (escape, enter, left, f1, ...) or
        a virtual-key code."""
        self._window.key(key, pump)

    def wait(self, ms, pump=True):
        """A pause in the script: the clock moves on by ms (timers fire)."""
        self._window.wait(ms, pump)


class Chart:
    """A chart control in a window of its own.

    Chart(width, height, title="Plotvia") makes the window (in memory with the headless window
    system, a real one with x11) and the control filling it."""

    def __init__(self, width=800, height=600, title="Plotvia"):
        self._window = _plotvia.ChartWindow(width, height, title)
        self.control = self._window.control
        self.trends = {}
        self._range = None
        self._fixed_range = False
        self._handlers = {}
        self._connection = None
        self.input = _Input(self._window)

    # ---- data -----------------------------------------------------------------------------
    def add_trend(self, times, values, name=None, color=None, quality=None, line_width=0,
                  stepped=False):
        """Adds a trend of the samples and returns it (a Dispatch of IKvTrend).

        times, values and quality go to SampleSource.from_numpy (datetime64 or seconds since
        1970; NaN: no value; quality -1 good). The trend is autoscaled; the chart's time range
        grows to hold every trend's samples unless set_time_range fixed it. color: "#rrggbb",
        (r, g, b) or an automation colour; by default the next of DEFAULT_COLORS. name labels
        the trend in scooter bubbles and keys chart.trends."""
        source = _plotvia.SampleSource.from_numpy(times, values, quality)
        if name is None:
            name = f"trend {len(self.trends) + 1}"
        if name in self.trends:
            raise ValueError(f"the chart already has a trend named {name!r}")
        if color is None:
            color = DEFAULT_COLORS[len(self.trends) % len(DEFAULT_COLORS)]
        if not self._fixed_range and len(source) > 0:
            self._extend_range(*source.time_range())
        trend = self.control.Trends.Add()
        self._apply_range(trend)
        trend.ForeColor = ole_color(color)
        trend.LineWidth = line_width
        trend.Stepped = stepped
        # No markers: without them no marker points are kept at all.
        trend.Markers.Style = 0
        trend.Markers.IsVisible = False
        trend.MarkerFrequency = -1
        trend.ScooterBubbleLabel = name
        trend.Autoscale(True)
        trend.InitFromSamples(source)
        self.trends[name] = trend
        return trend

    def set_time_range(self, start, stop):
        """Shows start to stop (datetimes, datetime64 or FileTime) on every trend and the time
        axis; later trends no longer widen it."""
        start, stop = _plotvia.FileTime(start), _plotvia.FileTime(stop)
        if not start < stop:
            raise ValueError("the time range is empty: stop must come after start")
        self._range = (start, stop)
        self._fixed_range = True
        self._show_range()

    def _extend_range(self, first, last):
        if self._range is not None:
            first, last = min(first, self._range[0]), max(last, self._range[1])
            if (first, last) == self._range:
                return
        self._range = (first, last)
        self._show_range()

    def _show_range(self):
        """The range on the time axis and on every trend."""
        self._apply_range(None)
        for trend in self.trends.values():
            self._apply_range(trend)

    def _apply_range(self, trend):
        if self._range is None or not self._range[0] < self._range[1]:
            return  # no span yet (a single time): the scales keep theirs
        scale = self.control.TimeScale if trend is None else trend.TimeScale
        scale.SetFileTimeRange(*self._range)

    # ---- pictures -------------------------------------------------------------------------
    def save_png(self, path):
        """Writes the picture as a PNG file, through a temporary file beside it, so that a
        failure never leaves a half-written file."""
        path = os.fspath(path)
        temporary = f"{path}.tmp-{os.getpid()}.png"
        try:
            self._window.save_png(temporary)
            os.replace(temporary, path)
        except BaseException:
            if os.path.exists(temporary):
                os.remove(temporary)
            raise

    def to_numpy(self):
        """The picture as a height x width x 4 array of uint8 (RGBA, alpha 255)."""
        return self._window.to_numpy()

    @property
    def size(self):
        """(width, height) of the chart in pixels."""
        return self._window.size

    # ---- windows and events ---------------------------------------------------------------
    def view(self, seconds=None):
        """Shows the chart in its real window and runs the window's message loop until the
        window is closed (its close box, q or Escape) or seconds have passed. Needs the x11
        window system: plotvia.start("x11") before the first chart."""
        self._window.run(seconds)

    def pump(self):
        """Dispatches what is pending: paints, timers due, queued input."""
        self._window.pump()

    def on(self, event, handler=None):
        """Calls handler(*args) on each event of that name (IKvPlotviaEvents: TrendSelected,
        AreaSelectionChanged, ZoomChanged, ScooterMoved, ScooterContextMenu, MouseDown, MouseUp,
        DblClk, KeyDown, KeyUp), with the event's arguments in their declared order.

        The chart fires events synchronously, so handlers run inside the call that caused the
        event (scripted input, a zoom); every handler of the event runs, and the first error one
        raises is raised by that call. Returns handler; without one, a decorator::

            @chart.on("DblClk")
            def double_clicked(button, x, y): ...
        """
        if handler is None:
            return lambda function: self.on(event, function)
        if self._connection is None:
            self._connection = _plotvia.connect(self.control, self._dispatch_event)
        known = {name.lower(): name for name in self._connection.events}
        if event.lower() not in known:
            raise ValueError(f"the chart has no event {event!r}; its events are "
                             + ", ".join(self._connection.events))
        self._handlers.setdefault(known[event.lower()], []).append(handler)
        return handler

    def off(self, event, handler=None):
        """Removes handler (or every handler) from the event."""
        for name in list(self._handlers):
            if name.lower() == event.lower():
                if handler is None:
                    del self._handlers[name]
                else:
                    self._handlers[name] = [h for h in self._handlers[name] if h is not handler]

    def _dispatch_event(self, name, *args):
        first_error = None
        for handler in list(self._handlers.get(name, ())):
            try:
                handler(*args)
            except Exception as error:  # the others still hear of the event
                first_error = first_error or error
        if first_error is not None:
            raise first_error

    def close(self):
        """Disconnects the events and destroys the chart and its window."""
        if self._connection is not None:
            self._connection.disconnect()
            self._connection = None
        self._window.close()

    @property
    def is_open(self):
        return self._window.is_open

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __repr__(self):
        width, height = self.size
        return f"<plotvia.Chart {width} x {height}, {len(self.trends)} trend(s)>"
