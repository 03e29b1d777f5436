"""plotvia.Chart: a chart in a window of its own, filled from arrays.

A thin layer over the automation objects. The chart looks as `plotvia render` draws the same
data: the command's own layout lays it out (time axis, value axes, palette, legend) whenever a
trend joins. ``chart.control`` is the control itself (a ``plotvia.Dispatch`` of IKvPlotvia) for
everything the layer does not cover::

    chart = plotvia.Chart(800, 600)
    chart.add_trend(times, values, name="TI101", color="#c81e1e")
    chart.save_png("chart.png")
    pixels = chart.to_numpy()            # height x width x 4, RGBA
    chart.on("DblClk", lambda button, x, y: print(button, x, y))
    chart.zoom(start, stop)              # and unzoom(), as a rubber band zooms
    chart.control.Grid.LineStyleX = 2    # any member, late bound: dotted
"""

import collections
import json
import os

from . import _plotvia

# What a trend of the chart is made of: the layout takes every one of them each time.
_TrendData = collections.namedtuple(
    "_TrendData", "name unit source color line_width stepped markers quality_codes uncertain")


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
    """Scripted input, x and y in the chart's client pixels (0, 0 the top left corner): the
    window system's input driver (headless: a simulated mouse and keyboard; x11: synthetic
    events through the X server). Each step is taken, and what it causes dispatched, before the
    call returns, unless pump=False queues it for a message loop to come (such as view()).
    button is "left", "right" or "middle".

    A press waits for what follows it (a rubber band, a scooter dragged): give the steps of a
    drag with pump=False up to the release, or use drag()."""

    def __init__(self, window):
        self._window = window

    def move(self, x, y, pump=True):
        """Moves the mouse to (x, y), dragging what a pressed button holds."""
        self._window.move_to(x, y, pump)

    def press(self, button="left", pump=True):
        """Presses the button where the mouse is."""
        self._window.press(button, True, pump)

    def release(self, button="left", pump=True):
        """Releases the button where the mouse is."""
        self._window.press(button, False, pump)

    def click(self, x, y, button="left", pump=True):
        """Moves to (x, y) and presses and releases the button."""
        self._window.click(x, y, button, False, pump)

    def double_click(self, x, y, button="left", pump=True):
        """Moves to (x, y) and clicks twice at once (a double click)."""
        self._window.click(x, y, button, True, pump)

    def drag(self, x0, y0, x1, y1, button="left", pump=True):
        """Presses at (x0, y0), moves to (x1, y1) and releases there: a rubber band over the
        plot (a selection, or a zoom when zoom mode is armed), or a scooter dragged along."""
        self._window.move_to(x0, y0, False)
        self._window.press(button, True, False)
        self._window.move_to(x1, y1, False)
        self._window.press(button, False, pump)

    def key(self, key, pump=True):
        """A key press and release in the chart: a letter or digit, a name (escape, enter, tab,
        space, backspace, left, right, up, down, home, end, pageup, pagedown, insert, delete,
        shift, control, alt, apps, f1 to f12) or a virtual-key code."""
        self._window.key(key, pump)

    def wait(self, ms, pump=True):
        """A pause in the script: the clock moves on by ms (timers fire; presses further apart
        than 500 ms make no double click)."""
        self._window.wait(ms, pump)


# 1970-01-01 as a file time (100 ns ticks since 1601).
_UNIX_EPOCH_TICKS = 116444736000000000


def _numpy_second():
    import numpy

    return numpy.timedelta64(1, "s")


def _datetime64(file_time):
    """A file time as numpy.datetime64 in nanoseconds (naive, UTC)."""
    import numpy  # where arrays are, numpy is; the module itself starts without it

    return numpy.datetime64((int(file_time) - _UNIX_EPOCH_TICKS) * 100, "ns")


class Chart:
    """A chart control in a window of its own.

    Chart(width, height, title="Plotvia", legend=None) makes the window (in memory with the
    headless window system, a real one with x11) and the control filling it. legend: True or
    False to show the trends' names above the plot or not; None shows them when there is more
    than one trend (as `plotvia render` does)."""

    def __init__(self, width=800, height=600, title="Plotvia", legend=None):
        self._window = _plotvia.ChartWindow(width, height, title)
        self.control = self._window.control
        self._layout = _plotvia.ChartLayout(self.control, width, legend)
        self.trends = {}
        self._data = []
        self._range = None
        self._following = False
        self._handlers = {}
        self._connection = None
        self.input = _Input(self._window)

    # ---- data -----------------------------------------------------------------------------
    def add_trend(self, times, values, name=None, color=None, quality=None, line_width=0,
                  stepped=False, unit=None, markers=0, quality_codes="minus-one",
                  uncertain="keep"):
        """Adds a trend of the samples and returns it (a Dispatch of IKvTrend).

        times, values and quality go to SampleSource.from_numpy (datetime64 or seconds since
        1970; NaN: no value; quality -1 good). The chart is then laid out again as `plotvia
        render` lays out the columns of a file: the time range holds every trend's samples,
        widened to whole clock steps, unless set_time_range fixed it; trends of one unit share
        a value axis (without units, each has its own up to six trends, one shared beyond); the
        legend names them. The layout sets the time axis's divisions and labels, the value
        ranges and the legend each time, so change those through control after the last trend.

        name labels the trend in the legend and in scooter bubbles and keys chart.trends; unit
        (such as "degC") follows the name in the legend and the values on their axis. color:
        "#rrggbb", (r, g, b) or an automation colour; by default the palette's next. markers: a
        marker style (kvMarkerStyleEnum, 1 to 13) drawn at the samples, 0 none. quality_codes
        ("minus-one", "opc-da", "opc-ua", "auto") and uncertain ("keep", "bad") say how quality
        is read, as for SampleSource.from_numpy."""
        source = _plotvia.SampleSource.from_numpy(times, values, quality, quality_codes,
                                                  uncertain)
        self._check_open()
        name = f"trend {len(self.trends) + 1}" if name is None else str(name)
        if name in self.trends:
            raise ValueError(f"the chart already has a trend named {name!r}")
        if not 0 <= markers <= 13:
            raise ValueError(f"markers is a marker style from 0 (none) to 13, not {markers!r}")
        data = _TrendData(name, "" if unit is None else str(unit), source,
                          None if color is None else ole_color(color), int(line_width),
                          bool(stepped), int(markers), quality_codes, uncertain)
        self._layout.lay_out(self._data + [data], self._range)
        self._data.append(data)
        # The layout keeps the chart's trends in their places: the new one comes last.
        trend = self.control.Trends(len(self._data))
        self.trends[data.name] = trend
        return trend

    def append(self, name, times, values, quality=None):
        """Adds samples at the end of the trend named name (times, values and quality as
        add_trend takes them, read by that trend's quality_codes and uncertain; samples earlier
        than its last are merged in time order).

        On a chart that follows its newest data (follow) the trend takes just these and the
        chart moves on: an append costs what it adds, not what the trend holds. On any other
        chart the chart is laid out again, its time range holding the new samples (unless
        set_time_range fixed it)."""
        self._check_open()
        data = next((d for d in self._data if d.name == str(name)), None)
        if data is None:
            raise KeyError(f"the chart has no trend named {name!r}")
        data.source.append_numpy(times, values, quality, data.quality_codes, data.uncertain)
        if self._following:
            self._layout.follow_values(self._data)
        else:
            self._layout.lay_out(self._data, self._range)

    def follow(self, window=600, clock=False):
        """Follows the newest data: the chart shows window (seconds, or a datetime.timedelta or
        numpy.timedelta64) ending at the newest sample of its trends, or at the current time
        with clock=True, and moves on as append adds samples. The user's zoom, selection or
        scooter drag pauses following (paused); the End key or resume() comes back."""
        self._check_open()
        seconds = window.total_seconds() if hasattr(window, "total_seconds") else None
        if seconds is None and type(window).__name__ == "timedelta64":
            seconds = window / _numpy_second()
        seconds = float(window if seconds is None else seconds)
        self._layout.follow(self._data, seconds, bool(clock))
        self._following = True

    def stop_following(self):
        """The time range stays where it is from now on."""
        self._check_open()
        self._layout.stop_following()
        self._following = False

    @property
    def following(self):
        """True between follow and stop_following, paused or not."""
        return self._following

    @property
    def paused(self):
        """True while the user's zoom, selection or scooter drag holds following."""
        return self._following and self._layout.paused()

    def resume(self):
        """Ends a pause: every zoom level out, the range at the newest data."""
        self._check_open()
        self._layout.resume()

    def set_time_range(self, start, stop):
        """Shows start to stop (datetimes, datetime64 or FileTime) on every trend and the time
        axis, kept exactly (as `plotvia render --from --to`); later trends no longer widen
        it."""
        start, stop = _plotvia.FileTime(start), _plotvia.FileTime(stop)
        if not start < stop:
            raise ValueError("the time range is empty: stop must come after start")
        self._check_open()
        self._layout.lay_out(self._data, (start, stop))
        self._range = (start, stop)

    @property
    def time_range(self):
        """(start, stop) the chart shows now, zoomed or not, as numpy.datetime64 (UTC)."""
        scale = self.control.TimeScale
        return _datetime64(scale.StartFileTime), _datetime64(scale.StopFileTime)

    def describe(self):
        """What the chart shows now, as `plotvia render --describe` writes it, as a dict: size,
        title, legend, plot (client pixels), time_axis (zone, from, to, step, corner, labels
        with their x and time), value_axes (unit, tags, min, max, labels with their y and
        value), trends (name, unit, color, samples, uncertain, bad, gaps, min, max) and
        scooters. Times are ISO 8601 texts with the offset of the chart's zone."""
        self._check_open()
        return json.loads(self._layout.describe())

    # ---- zoom -----------------------------------------------------------------------------
    def zoom(self, start, stop):
        """Zooms into start .. stop (datetimes, datetime64 or FileTime) one level more, as a
        rubber band over that time does, keeping the trends' value ranges; the chart and its
        trends then show exactly start .. stop. False when the chart stays as it is (ten levels
        already)."""
        start, stop = _plotvia.FileTime(start), _plotvia.FileTime(stop)
        if not start < stop:
            raise ValueError("the zoom is empty: stop must come after start")
        scale = self.control.TimeScale
        first, last = int(scale.StartFileTime), int(scale.StopFileTime)
        span = float(last - first)
        if not self.zoom_area((int(start) - first) * 100.0 / span,
                              (int(stop) - first) * 100.0 / span):
            return False
        # The plot's logical units round a zoom's edges; its saved ranges stay for unzoom.
        for each in [scale] + [trend.TimeScale for trend in self.trends.values()]:
            each.SetFileTimeRange(start, stop)
        self._layout.replan()  # the axes for exactly that range
        return True

    def zoom_area(self, left, right, bottom=0.0, top=100.0):
        """Zooms into an area in percent of the plot (x from the left edge, 0, to the right,
        100; y from the bottom, 0, to the top, 100), as control.Zoom(top, bottom, left, right)
        does. False when the chart stays as it is (ten levels already, or an area too small)."""
        before = self.zoom_level
        self.control.Zoom(top, bottom, left, right)
        return self.zoom_level > before

    def unzoom(self, levels=0):
        """Back by levels (0: every level)."""
        self.control.UnZoom(max(int(levels), 0))

    @property
    def zoom_level(self):
        """0 when not zoomed, up to 10."""
        return self.control.ZoomLevel

    def _check_open(self):
        if not self.is_open:
            raise RuntimeError("the chart was closed")

    # ---- pictures -------------------------------------------------------------------------
    def save_png(self, path, dpi=96):
        """Writes the picture as a PNG file, through a temporary file beside it, so that a
        failure never leaves a half-written file. At a dpi other than the screen's 96 the chart
        is drawn again at that resolution: the same layout in inches, dpi / 96 times as many
        pixels each way."""
        path = os.fspath(path)
        if dpi != 96:
            self._save(path, ".png", dpi)
            return
        temporary = f"{path}.tmp-{os.getpid()}.png"
        try:
            self._window.save_png(temporary)
            os.replace(temporary, path)
        except BaseException:
            if os.path.exists(temporary):
                os.remove(temporary)
            raise

    def save_pdf(self, path, dpi=300):
        """Writes the picture as a PDF document the same way: a page of the chart's size (96
        pixels to the inch) whose texts stay text, with the fonts embedded; a trend keeps what
        one dot of dpi to the inch can show."""
        self._save(os.fspath(path), ".pdf", dpi)

    def save_svg(self, path, dpi=300):
        """Writes the picture as an SVG document, as save_pdf does; its texts are <text>
        elements."""
        self._save(os.fspath(path), ".svg", dpi)

    def _save(self, path, extension, dpi):
        # The document's type is the method's, whatever the name ends with: the window writes
        # a file named for it and that file takes the name asked for.
        self._check_open()
        if not isinstance(dpi, int) or isinstance(dpi, bool):
            raise TypeError(f"dpi must be a whole number of dots per inch, not {dpi!r}")
        temporary = f"{path}.tmp-{os.getpid()}{extension}"
        try:
            self._window.save_picture(temporary, dpi)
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
        window is closed (its close box, q or Escape) or seconds have passed. A rubber band with
        the left button zooms in, u or Backspace unzooms a level and Home all of them (the
        title shows the level), a double click adds a scooter, which the mouse drags. Needs the
        x11 window system: plotvia.start("x11") before the first chart."""
        self._window.run(seconds)

    def pump(self):
        """Dispatches what is pending: paints, timers due, queued input."""
        self._window.pump()

    def on(self, event, handler=None):
        """Calls handler(*args) on each event of that name (IKvPlotviaEvents), with the event's
        arguments in their declared order, where the control gives a position on the time axis
        as the instant there (numpy.datetime64, UTC):

        - TrendSelected(index), ZoomChanged(level)
        - AreaSelectionChanged(selected, start, stop, bottom, top): the instants the selection
          spans (None when selected is False) and its extent across the time axis, in percent
          of the plot
        - ScooterMoved(handle, time), ScooterContextMenu(handle, screen_x, screen_y)
        - MouseDown, MouseUp, DblClk(button, x, y): button 1 left, 2 right, 4 middle; x, y
          client pixels
        - KeyDown, KeyUp(key): a virtual-key code

        plotvia.connect(chart.control, handler) gives the control's own arguments (positions
        in percent of the plot).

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

    def _instant(self, percent):
        """The instant at a percentage of the time the chart shows."""
        scale = self.control.TimeScale
        first, last = int(scale.StartFileTime), int(scale.StopFileTime)
        return _datetime64(first + round((last - first) * percent / 100.0))

    def _in_terms_of_time(self, name, args):
        """The event's arguments with positions along the time axis as instants."""
        if name == "ScooterMoved":
            handle, percent = args
            return handle, self._instant(percent)
        if name == "AreaSelectionChanged":
            selected, top, bottom, left, right = args
            if not selected:
                return False, None, None, 0.0, 0.0
            # Time runs along x on a horizontal chart (the default), along y on a vertical one.
            if self.control.Orientation != 0:
                return True, self._instant(left), self._instant(right), bottom, top
            return True, self._instant(bottom), self._instant(top), left, right
        return args

    def _dispatch_event(self, name, *args):
        if name in self._handlers:
            args = self._in_terms_of_time(name, args)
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
