"""The control and its objects late bound, as a script host sees them: members by name through
GetIDsOfNames and Invoke, arguments converted, failures as ComError with their status codes."""

import datetime as dt
import decimal
import rlcompleter

import numpy as np
import pytest

import plotvia

UTC = dt.timezone.utc

# (object, member, arguments or ("=", value) for a put, the status the call answers)
WRONG = [
    ("chart", "PlotType", ("=", "wide"), "DISP_E_TYPEMISMATCH"),
    ("chart", "SetMargins", (1, 2), "DISP_E_PARAMNOTOPTIONAL"),
    ("chart", "SetMargins", (1, 2, 3, 4, 5), "DISP_E_BADPARAMCOUNT"),
    ("chart", "AboutBox", (), "E_NOTIMPL"),
    ("chart", "BackColor", ("=", -3e9), "DISP_E_OVERFLOW"),
    ("chart", "BorderStyle", ("=", 2), "E_INVALIDARG"),
    ("trends", "Add", ("seven",), "DISP_E_TYPEMISMATCH"),
    ("trends", "Item", (5,), "E_POINTER"),
    ("trends", "Remove", (dt.datetime(2026, 1, 1), 2), "DISP_E_BADPARAMCOUNT"),
    ("trend", "InitFromSamples", ("samples",), "DISP_E_TYPEMISMATCH"),
    ("trend", "LineWidth", ("=", plotvia.Ref("2.5x")), "DISP_E_TYPEMISMATCH"),
    ("scale", "SetTimeRange", (dt.datetime(2026, 1, 1), "noon"), "DISP_E_TYPEMISMATCH"),
    ("source", "Decimals", ("=", 16), "E_INVALIDARG"),
    ("source", "SampleTime", (1,), "E_INVALIDARG"),
]


@pytest.fixture
def objects(chart):
    control = chart.control
    trend = control.Trends.Add()
    return {"chart": control, "trends": control.Trends, "trend": trend,
            "scale": control.TimeScale, "source": plotvia.SampleSource()}


def call(target, member, args):
    if args and args[0] == "=":
        setattr(target, member, args[1])
        return None
    return getattr(target, member)(*args)


@pytest.mark.parametrize("name, member, args, code", WRONG,
                         ids=[f"{w[0]}.{w[1]}-{w[3]}" for w in WRONG])
def test_wrong_arguments_raise_the_status_of_invoke(objects, name, member, args, code):
    with pytest.raises(plotvia.ComError) as failure:
        call(objects[name], member, args)
    error = failure.value
    assert error.code == code
    assert str(error).startswith(f"{objects[name]._interface}.{member}: {code}")
    hresults = {"DISP_E_TYPEMISMATCH": 0x80020005, "DISP_E_PARAMNOTOPTIONAL": 0x8002000F,
                "DISP_E_BADPARAMCOUNT": 0x8002000E, "E_NOTIMPL": 0x80004001,
                "DISP_E_OVERFLOW": 0x8002000A, "E_INVALIDARG": 0x80070057,
                "E_POINTER": 0x80004003}
    assert error.hresult == hresults[code]


# (object, member, arguments or ("=", value), what reading back gives: the member's value, or
# for a put the property's new value)
RIGHT = [
    ("chart", "PlotType", ("=", 3), 3),
    ("chart", "AllowSelection", ("=", 7), True),  # any non-zero number is true
    ("chart", "BackColor", ("=", 0x80000005), 0x80000005),
    ("chart", "BackColor", ("=", -2147483643), 0x80000005),  # a script's negative colour
    ("chart", "ShowScales", ("=", np.bool_(False)), False),
    ("trend", "LineWidth", ("=", "3"), 3),  # text converts to the declared type
    ("trend", "Stepped", ("=", 1.0), True),
    ("trend", "ScooterBubbleLabel", ("=", "TI101 °C"), "TI101 °C"),
    ("trend", "ComputeAutoscaleRange", (0, 97, 10), (0.0, 100.0)),  # two out parameters
    ("chart", "GetMargins", (), None),  # four out parameters: checked below
    ("source", "Add", (dt.datetime(2026, 3, 2, 6, tzinfo=UTC), 21.5), None),
    ("source", "Unit", ("=", "bar"), "bar"),
    ("scale", "UseStartAsBase", ("=", True), True),
]


@pytest.mark.parametrize("name, member, args, expected", RIGHT,
                         ids=[f"{r[0]}.{r[1]}" for r in RIGHT])
def test_right_arguments_are_converted_to_the_declared_types(objects, name, member, args,
                                                              expected):
    target = objects[name]
    result = call(target, member, args)
    if args and args[0] == "=":
        result = getattr(target, member)
    if expected is not None:
        assert result == expected
        assert type(result) is type(expected)


def test_out_parameters_come_back_or_fill_refs(objects):
    chart = objects["chart"]
    chart.SetMargins(10, 20, 30, 40)
    assert chart.GetMargins() == (10, 20, 30, 40)
    refs = [plotvia.Ref() for _ in range(4)]
    assert chart.GetMargins(*refs) is None
    assert [r.value for r in refs] == [10, 20, 30, 40]
    # By name, in any case, the rest left out still comes back.
    assert chart.getmargins(top=plotvia.Ref(0)) == (10, 20, 40)


def test_optional_arguments_take_their_defaults(objects):
    trends, source = objects["trends"], objects["source"]
    assert trends.Add().Handle != trends.Add(Handle=77).Handle == 77
    source.Add(dt.datetime(2026, 3, 2), 1.5)  # Quality left out: good
    source.Add(dt.datetime(2026, 3, 3), 2.5, plotvia.Missing)
    source.Add(Time=dt.datetime(2026, 3, 4), Value=3.5, Quality=0)
    assert [source.SampleQuality(i) for i in (1, 2, 3)] == [-1, -1, 0]


def test_refused_arguments_are_named_by_index_and_position(objects):
    with pytest.raises(plotvia.ComError) as failure:
        objects["chart"].SetMargins(1, 2, 1e30, 4)  # Top overflows a 32-bit integer
    error = failure.value
    assert (error.code, error.arg_index, error.argument) == ("DISP_E_OVERFLOW", 1, 2)
    assert "argument 2 (Top)" in str(error)
    with pytest.raises(plotvia.ComError) as failure:
        objects["source"].Add(Time=dt.datetime(2026, 3, 2), Value=1.0, Quality="good")
    assert (failure.value.code, failure.value.argument) == ("DISP_E_TYPEMISMATCH", "Quality")


def test_unknown_names_are_attribute_errors_with_their_status(objects):
    chart = objects["chart"]
    assert not hasattr(chart, "NoSuchMember")
    assert getattr(chart, "NoSuchMember", "default") == "default"
    with pytest.raises(plotvia.UnknownMemberError) as failure:
        chart.NoSuchMember = 1
    assert failure.value.hresult == 0x80020006
    with pytest.raises(plotvia.UnknownMemberError) as failure:
        objects["trends"].Add(Handel=3)
    assert failure.value.argument == "Handel"
    with pytest.raises(AttributeError, match="can be read but not set"):
        objects["trends"].Count = 3


def test_names_come_from_the_type_information(objects):
    chart, trend = objects["chart"], objects["trend"]
    names = dir(chart)
    for member in ("BackColor", "Trends", "TimeScale", "SetMargins", "GetMargins", "Grid"):
        assert member in names
    assert "GetLastRtMouseTime" not in names  # hidden, yet callable
    when = plotvia.FileTime(1)
    chart.GetLastRtMouseTime(when)  # the member writes into the record it is given
    assert when.ticks == 0  # no right click yet
    assert "InitFromSamples" in dir(trend) and "Autoscale" in dir(trend)
    completer = rlcompleter.Completer({"trend": trend})  # what the interactive prompt offers
    offered = {completer.complete("trend.Mar", k) for k in range(3)} - {None}
    assert offered == {"trend.Markers(", "trend.MarkerFrequency"}  # objects are callable
    assert repr(trend.ComputeAutoscaleRange) == (
        "<plotvia member IKvTrend.ComputeAutoscaleRange(valMin, valMax, nGridDivs)"
        " -> (pPlotMin, pPlotMax)>")
    assert repr(objects["trends"].Add) == "<plotvia member IKvTrends.Add(Handle=0) -> object>"


def test_without_type_information_the_object_tells_properties_from_methods(testing):
    untyped = testing.untyped_object()
    assert repr(untyped) == "<plotvia.Dispatch IDispatch>"
    untyped.value = "seven"  # names are the object's own business, case and all
    assert untyped.Value == "seven"
    twice = untyped.Twice  # no property of that name: a method to call
    assert twice(21) == 42.0
    with pytest.raises(plotvia.ComError, match="DISP_E_BADPARAMCOUNT"):
        twice(1, 2)
    assert not hasattr(untyped, "Thrice")


def test_objects_come_back_wrapped_with_their_identity(objects):
    chart, trends, trend = objects["chart"], objects["trends"], objects["trend"]
    assert trend.Chart == chart == trends.Parent
    assert trends(1) == trends.Item(1) == trend
    second = trends.Add()
    assert len(trends) == 2 and list(trends) == [trend, second]
    assert {trend, second, trends(2)} == {trend, second}
    trends.Master = second  # an object argument
    assert trends.Master == second
    with pytest.raises(plotvia.ComError, match="E_POINTER"):
        trends.Master = None  # Nothing reaches the collection, which wants a trend
    scale = plotvia.Dispatch("Norvane.ChartTimeScale.1")  # created by programmatic identifier
    assert scale._interface == "IKvChartTimeScale"
    with pytest.raises(plotvia.ComError):
        plotvia.Dispatch("Norvane.NoSuchClass.1")


def test_dates_and_file_times_round_trip_through_a_scale(objects):
    scale = objects["scale"]
    start = dt.datetime(2026, 3, 2, 6, 30, 15, 250000, tzinfo=UTC)
    scale.SetTimeRange(start, np.datetime64("2026-03-02T18:00:00"))
    assert scale.StartTime == start
    assert scale.StopTime == dt.datetime(2026, 3, 2, 18, tzinfo=UTC)
    exact = plotvia.FileTime(np.datetime64("2026-03-02T06:00:00.0000001"))
    scale.SetFileTimeRange(exact, plotvia.FileTime(exact.ticks + 10))
    assert scale.StartFileTime == exact and scale.StopFileTime.ticks == exact.ticks + 10
    naive = dt.datetime(2026, 3, 2, 7)  # naive times are UTC
    scale.BaseTime = naive
    assert scale.BaseTime == naive.replace(tzinfo=UTC)


# Python value -> the variant type it becomes -> the value it comes back as.
CONVERSIONS = [
    (None, "VT_EMPTY", None),
    (True, "VT_BOOL", True),
    (np.bool_(False), "VT_BOOL", False),
    (7, "VT_I4", 7),
    (-2**31, "VT_I4", -2**31),
    (2**31, "VT_I8", 2**31),
    (2**64 - 1, "VT_UI8", 2**64 - 1),
    (np.int16(-3), "VT_I4", -3),
    (2.5, "VT_R8", 2.5),
    (np.float32(0.5), "VT_R8", 0.5),
    ("Grüße ✓", "VT_BSTR", "Grüße ✓"),
    (dt.datetime(2026, 3, 2, 12, 0, 0, 125000, tzinfo=UTC), "VT_DATE",
     dt.datetime(2026, 3, 2, 12, 0, 0, 125000, tzinfo=UTC)),
    (dt.datetime(2026, 3, 2, 13, tzinfo=dt.timezone(dt.timedelta(hours=1))), "VT_DATE",
     dt.datetime(2026, 3, 2, 12, tzinfo=UTC)),
    # Before 30 December 1899 the day counts back and the time of day forward.
    (dt.datetime(1899, 12, 29, 18), "VT_DATE", dt.datetime(1899, 12, 29, 18, tzinfo=UTC)),
    (dt.date(1601, 1, 1), "VT_DATE", dt.datetime(1601, 1, 1, tzinfo=UTC)),
    (np.datetime64("2262-04-11T23:47:16"), "VT_DATE", dt.datetime(2262, 4, 11, 23, 47, 16,
                                                                  tzinfo=UTC)),
    (decimal.Decimal("12.34565"), "VT_CY", decimal.Decimal("12.3456")),  # half to even
    (plotvia.Missing, "VT_ERROR", plotvia.Missing),
    (plotvia.FileTime(123456789), "VT_RECORD", plotvia.FileTime(123456789)),
    ([1, "two", [3.0, None]], "VT_ARRAY|VT_VARIANT", [1, "two", [3.0, None]]),
    ((True,), "VT_ARRAY|VT_VARIANT", [True]),
    (b"\x00\xff", "VT_ARRAY|VT_UI1", np.array([0, 255], dtype=np.uint8)),
    (np.arange(6.0).reshape(2, 3), "VT_ARRAY|VT_R8", np.arange(6.0).reshape(2, 3)),
    (np.arange(24, dtype=np.int32).reshape(2, 3, 4)[:, ::2, 1:], "VT_ARRAY|VT_I4",
     np.arange(24, dtype=np.int32).reshape(2, 3, 4)[:, ::2, 1:]),
    (np.array([[True, False]]), "VT_ARRAY|VT_BOOL", np.array([[True, False]])),
    (np.array(["2026-03-02T00:00", "1899-12-29T06:00"], dtype="datetime64[m]"),
     "VT_ARRAY|VT_DATE", np.array(["2026-03-02T00:00", "1899-12-29T06:00"],
                                  dtype="datetime64[ms]")),
    (np.array([["a", "bc"], ["d", ""]]), "VT_ARRAY|VT_BSTR", [["a", "bc"], ["d", ""]]),
    (np.array([1, "x", None], dtype=object), "VT_ARRAY|VT_VARIANT", [1, "x", None]),
]


@pytest.mark.parametrize("value, vt, back", CONVERSIONS, ids=[c[1] + "-" + repr(c[0])[:30]
                                                               for c in CONVERSIONS])
def test_values_convert_both_ways(testing, value, vt, back):
    assert testing.variant_type(value) == vt
    result = testing.roundtrip(value)
    if isinstance(back, np.ndarray):
        assert isinstance(result, np.ndarray) and result.dtype == back.dtype
        np.testing.assert_array_equal(result, back)
    else:
        assert result == back and type(result) is type(back)


@pytest.mark.parametrize("value, error", [
    ({"a": 1}, TypeError),
    (object(), TypeError),
    (np.array([1 + 2j]), TypeError),
    (2**64, ValueError),
    (np.array(["NaT"], dtype="datetime64[s]"), ValueError),
    (np.datetime64("1500-01-01"), ValueError),
])
def test_values_without_an_automation_form_are_refused(testing, value, error):
    with pytest.raises(error):
        testing.variant_type(value)


def test_an_unconvertible_argument_names_the_call(objects):
    with pytest.raises(TypeError, match=r"IKvTrends\.Add, argument 0 \(Handle\): a set has no"):
        objects["trends"].Add({1})
