// XY datasets on a custom chart as a host drives them: which arrays InitFromArrays takes (and that
// a refused call leaves the dataset as it was), point flags and ranges, autoscale, the settings
// that read back as stored, the collection's handles, positions and master, the scooter texts,
// and the picture of a custom chart with two datasets and five bars, early and late bound.
#include "tests/control/ChartFixture.h"
#include "tests/control/GoldenImage.h"

#include "DispatchDriver.h"
#include "datasets/KvBars.h"
#include "datasets/KvDataset.h"
#include "datasets/KvDatasets.h"
#include "layout/KvOverlayCollection.h"
#include "plots/KvScooterInfo.h"
#include "plots/KvScooterPrimitive.h"
#include "plots/KvScooters.h"
#include "plots/KvVertScooterMgrObject.h"
#include "plotvia/PlotviaPtr.h"

#include <cmath>
#include <vector>

namespace {

constexpr COLORREF kBlue = RGB(0, 90, 200);
constexpr COLORREF kRed = RGB(200, 30, 30);

// A variant holding an array, freed when it goes.
struct Array {
    VARIANT v;
    // A one-dimensional array of the values in the element type vt.
    Array(VARTYPE vt, const std::vector<double>& values, LONG lower = 0) {
        VariantInit(&v);
        v.vt = VT_ARRAY | vt;
        v.parray = SafeArrayCreateVector(vt, lower, static_cast<ULONG>(values.size()));
        for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
            LONG index = lower + i;
            VARIANT element;
            VariantInit(&element);
            element.vt = VT_R8;
            element.dblVal = values[static_cast<size_t>(i)];
            VARIANT converted;
            VariantInit(&converted);
            VariantChangeType(&converted, &element, 0, vt);
            SafeArrayPutElement(v.parray, &index,
                                vt == VT_BSTR ? static_cast<void*>(converted.bstrVal)
                                              : static_cast<void*>(&converted.llVal));
            VariantClear(&converted);
        }
    }
    ~Array() { VariantClear(&v); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
};

VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

VARIANT Number(double d) {
    return DispatchDriver::Number(d);
}

double Read(IKvChartScale* scale, bool start) {
    VARIANT v;
    VariantInit(&v);
    start ? scale->get_Start(&v) : scale->get_Stop(&v);
    VARIANT d;
    VariantInit(&d);
    VariantChangeType(&d, &v, 0, VT_R8);
    VariantClear(&v);
    return d.dblVal;
}

struct Datasets : ChartFixture {
    void SetUp() override {
        ChartFixture::SetUp();
        CreateChart();
        control = PlotviaPtr<IKvPlotvia>::Query(unknown);
        ASSERT_EQ(control->put_PlotType(kvcCustomChart), S_OK);
        ASSERT_EQ(control->get_Datasets(datasets.Out()), S_OK);
    }
    void TearDown() override {
        datasets = {};
        control = {};
        ChartFixture::TearDown();
    }
    PlotviaPtr<IKvDataset> Add(LONG handle) {
        PlotviaPtr<IKvDataset> d;
        EXPECT_EQ(datasets->Add(handle, d.Out()), S_OK);
        return d;
    }
    static KvDataset* Of(const PlotviaPtr<IKvDataset>& d) {
        return KvDataset::FromInterface(d.Get());
    }
    std::vector<LONG> Handles() {
        std::vector<LONG> handles;
        for (int i = 0; i < chart->GetDatasets()->GetCount(); ++i)
            handles.push_back(chart->GetDatasets()->GetAt(i)->GetHandle());
        return handles;
    }

    PlotviaPtr<IKvPlotvia> control;
    PlotviaPtr<IKvDatasets> datasets;
};

// Arrays of the five number types are taken; anything else is refused with E_FAIL and leaves the
// points, flags and ranges as they were.
TEST_F(Datasets, InitFromArraysTakesNumberArraysAndRefusesTheRest) {
    PlotviaPtr<IKvDataset> d = Add(1);
    for (VARTYPE vt : {VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE}) {
        Array x(vt, {1, 2, 3}, 1), y(vt, {10, 30, 20});
        ASSERT_EQ(d->InitFromArrays(x.v, y.v, Missing()), S_OK) << vt;
        EXPECT_EQ(Of(d)->GetXValues(), (std::vector<double>{1, 2, 3})) << vt;
    }
    Array x(VT_R8, {4, 5}), y(VT_R8, {40, 50}), three(VT_R8, {1, 2, 3});
    ASSERT_EQ(d->InitFromArrays(x.v, y.v, Missing()), S_OK);
    Array texts(VT_BSTR, {1, 2}), bools(VT_BOOL, {1, 0});
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
    byRef.pparray = &x.v.parray;
    const VARIANT refused[][2] = {
        {Number(7), y.v}, // a plain double
        {x.v, Number(7)}, //
        {texts.v, y.v},   // texts
        {x.v, bools.v},   // booleans
        {byRef, y.v},     // an array by reference
        {x.v, three.v},   // arrays of different lengths
        {Missing(), y.v},
    };
    for (const auto& args : refused) {
        EXPECT_EQ(d->InitFromArrays(args[0], args[1], Missing()), E_FAIL);
        EXPECT_EQ(Of(d)->GetXValues(), (std::vector<double>{4, 5}));
        EXPECT_EQ(Of(d)->GetYValues(), (std::vector<double>{40, 50}));
        double x0, x1, y0, y1;
        Of(d)->GetDataRange(x0, x1, y0, y1);
        EXPECT_EQ(x0, 4.0);
        EXPECT_EQ(y1, 50.0);
    }
}

// Flags come from a boolean status array where it has them and are true beyond; points flagged
// false (and points that are no number) do not widen the ranges.
TEST_F(Datasets, PointFlagsDecideWhichPointsMakeTheRanges) {
    PlotviaPtr<IKvDataset> d = Add(1);
    Array x(VT_R8, {1, 2, 3}), y(VT_R8, {10, 30, 20});
    Array two(VT_BOOL, {-1, 0}), allOff(VT_BOOL, {0, 0, 0}), numbers(VT_I4, {0, 0, 0});
    Array xNan(VT_R8, {1, NAN, 3});
    struct Case {
        const VARIANT* x;
        VARIANT status;
        std::vector<std::uint8_t> flags;
        double xMin, xMax, yMin, yMax;
    } cases[] = {
        {&x.v, Missing(), {1, 1, 1}, 1, 3, 10, 30},
        {&x.v, two.v, {1, 0, 1}, 1, 3, 10, 20},
        {&x.v, numbers.v, {1, 1, 1}, 1, 3, 10, 30}, // not booleans: every point counts
        {&xNan.v, Missing(), {1, 1, 1}, 1, 3, 10, 20},
        {&x.v,
         allOff.v,
         {0, 0, 0},
         1.7976931348623157e308,
         -1.7976931348623157e308,
         1.7976931348623157e308,
         -1.7976931348623157e308},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(d->InitFromArrays(*c.x, y.v, c.status), S_OK);
        EXPECT_EQ(Of(d)->GetPointFlags(), c.flags);
        double x0, x1, y0, y1;
        Of(d)->GetDataRange(x0, x1, y0, y1);
        EXPECT_EQ(x0, c.xMin);
        EXPECT_EQ(x1, c.xMax);
        EXPECT_EQ(y0, c.yMin);
        EXPECT_EQ(y1, c.yMax);
    }
    // With every point flagged off, autoscale uses the no-data range: -5 to 5 for 10 divisions.
    ASSERT_EQ(d->AutoscaleY(VARIANT_TRUE), S_OK);
    PlotviaPtr<IKvChartScale> yScale;
    ASSERT_EQ(d->get_YScale(yScale.Out()), S_OK);
    EXPECT_EQ(Read(yScale.Get(), true), -5.0);
    EXPECT_EQ(Read(yScale.Get(), false), 5.0);
}

// Autoscale follows new data, each axis over its own division count.
TEST_F(Datasets, AutoscaleSetsBothScalesFromTheData) {
    PlotviaPtr<IKvDataset> d = Add(1);
    ASSERT_EQ(d->AutoscaleX(VARIANT_TRUE), S_OK);
    ASSERT_EQ(d->AutoscaleY(VARIANT_TRUE), S_OK);
    Array x(VT_R8, {0, 95}), y(VT_R8, {5, 5});
    ASSERT_EQ(d->InitFromArrays(x.v, y.v, Missing()), S_OK);
    PlotviaPtr<IKvChartScale> xScale, yScale;
    ASSERT_EQ(d->get_XScale(xScale.Out()), S_OK);
    ASSERT_EQ(d->get_YScale(yScale.Out()), S_OK);
    EXPECT_EQ(Read(xScale.Get(), true), -40.0); // 8 divisions of 20, the data centred
    EXPECT_EQ(Read(xScale.Get(), false), 120.0);
    EXPECT_EQ(Read(yScale.Get(), true), 0.0); // equal values: centred on 10 divisions
    EXPECT_EQ(Read(yScale.Get(), false), 10.0);
    EXPECT_EQ(Of(d)->GetPlot().GetXRightValue(), 120.0);
}

TEST_F(Datasets, SettingsReadBackAsStored) {
    PlotviaPtr<IKvDataset> d = Add(1);
    VARIANT_BOOL b = 0;
    OLE_COLOR colour = 0;
    ASSERT_EQ(d->get_ForeColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x2000000u);
    ASSERT_EQ(d->put_IsVisible(1), S_OK);
    d->get_IsVisible(&b);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(d->put_Stepped(1), S_OK);
    d->get_Stepped(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_TRUE(Of(d)->GetPlot().GetStepped());
    ASSERT_EQ(d->put_IsSelected(-7), S_OK);
    d->get_IsSelected(&b);
    EXPECT_EQ(b, -7);
    BSTR label = SysAllocString(u"T = ");
    ASSERT_EQ(d->put_ScooterBubbleLabel(label), S_OK);
    SysFreeString(label);
    EXPECT_EQ(d->get_ScooterBubbleLabel(nullptr), E_POINTER);
    EXPECT_EQ(Of(d)->FormatNumber(2.5), u"2.5");
    ASSERT_EQ(d->SetFormatInfo(8, 4, 10), S_OK); // fixed, 8 wide with 2 decimals
    EXPECT_EQ(Of(d)->FormatNumber(2.5), u"2.50");
    PlotviaPtr<IDispatch> parent;
    ASSERT_EQ(d->get_Chart(parent.Out()), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(parent.Get()), unknown);
}

// Handles: the default -1 (twice), a chosen one, and unique ones for 0; the collection's errors.
TEST_F(Datasets, HandlesPositionsAndErrorsOfTheCollection) {
    PlotviaPtr<IKvDataset> first = Add(-1), second = Add(-1), own = Add(7), a = Add(0), b = Add(0);
    LONG ha = 0, hb = 0;
    a->get_Handle(&ha);
    b->get_Handle(&hb);
    EXPECT_NE(ha, 0);
    EXPECT_NE(hb, 0);
    EXPECT_NE(ha, hb);
    PlotviaPtr<IKvDataset> found;
    ASSERT_EQ(datasets->ItemByHandle(-1, found.Out()), S_OK);
    EXPECT_EQ(found.Get(), first.Get());
    EXPECT_EQ(datasets->ItemByHandle(99, found.Out()), E_FAIL);
    EXPECT_FALSE(found);
    EXPECT_EQ(datasets->Item(0, found.Out()), E_POINTER);
    EXPECT_EQ(datasets->Item(6, found.Out()), E_POINTER);
    EXPECT_EQ(datasets->Remove(0), E_FAIL);
    EXPECT_EQ(datasets->Remove(6), E_FAIL);
    EXPECT_EQ(datasets->RemoveByHandle(99), E_FAIL);
    EXPECT_EQ(datasets->MoveByHandle(99, 1), E_POINTER);
    EXPECT_EQ(Handles(), (std::vector<LONG>{-1, -1, 7, ha, hb}));

    const std::pair<LONG, std::vector<LONG>> moves[] = {{1, {7, -1, -1, ha, hb}},
                                                        {3, {-1, -1, 7, ha, hb}},
                                                        {99, {-1, -1, ha, hb, 7}},
                                                        {-4, {7, -1, -1, ha, hb}}};
    for (const auto& [position, order] : moves) {
        ASSERT_EQ(datasets->MoveByHandle(7, position), S_OK);
        EXPECT_EQ(Handles(), order) << position;
    }
    ASSERT_EQ(datasets->SetMasterDatasetHandle(12345), S_OK); // no dataset has it: taken
    ASSERT_EQ(datasets->RemoveAll(), S_OK);
    EXPECT_EQ(chart->GetDatasets()->GetMasterHandle(), 12345);
}

// A dataset made by its class belongs to no chart but takes data all the same.
TEST_F(Datasets, ADatasetMadeByItsClassBelongsToNoChart) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Norvane.Dataset.1", &clsid), S_OK);
    PlotviaPtr<IKvDataset> own;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKvDataset,
                               reinterpret_cast<void**>(own.Out())),
              S_OK);
    PlotviaPtr<IDispatch> parent;
    EXPECT_EQ(own->get_Chart(parent.Out()), E_NOINTERFACE);
    Array x(VT_R8, {1, 2}), y(VT_R8, {3, 4});
    EXPECT_EQ(own->InitFromArrays(x.v, y.v, Missing()), S_OK);
    EXPECT_EQ(own->AutoscaleX(VARIANT_TRUE), S_OK); // without a chart: only remembered
}

// A dataset the host keeps after removing it leaves the chart: it is no plot layer any more.
TEST_F(Datasets, ARemovedDatasetLeavesTheChart) {
    PlotviaPtr<IKvDataset> kept = Add(3);
    KvOverlayCollection* layers = chart->GetPlotLayers();
    auto hasLayer = [&] {
        for (int i = 0; i < layers->GetChildCount(); ++i)
            if (layers->GetChild(i) == &Of(kept)->GetPlot())
                return true;
        return false;
    };
    EXPECT_TRUE(hasLayer());
    ASSERT_EQ(datasets->RemoveByHandle(3), S_OK);
    EXPECT_FALSE(hasLayer());
    PlotviaPtr<IDispatch> parent;
    EXPECT_EQ(kept->get_Chart(parent.Out()), E_NOINTERFACE);
    Array x(VT_R8, {1}), y(VT_R8, {2});
    EXPECT_EQ(kept->InitFromArrays(x.v, y.v, Missing()), S_OK);
}

// Scooter texts: the master's x labels the bubble and every dataset shows its value at the
// scooter; with snap the scooter moves onto the master's nearest point and each dataset shows its
// own point at that x.
TEST_F(Datasets, ScooterTextsShowTheMastersXAndEveryValue) {
    PlotviaPtr<IKvDataset> master = Add(1), other = Add(2);
    ASSERT_EQ(master->put_ForeColor(kBlue), S_OK);
    ASSERT_EQ(other->put_ForeColor(kRed), S_OK);
    BSTR label = SysAllocString(u"b=");
    other->put_ScooterBubbleLabel(label);
    SysFreeString(label);
    for (auto* d : {&master, &other}) {
        PlotviaPtr<IKvChartScale> xs, ys;
        (*d)->get_XScale(xs.Out());
        (*d)->get_YScale(ys.Out());
        xs->SetRange(Number(0), Number(10));
        ys->SetRange(Number(0), Number(100));
    }
    Array mx(VT_R8, {0, 2.5, 5, 10}), my(VT_R8, {0, 25, 50, 100});
    Array ox(VT_R8, {0, 2, 2.5, 10}), oy(VT_R8, {10, 20, 30, 40});
    ASSERT_EQ(master->InitFromArrays(mx.v, my.v, Missing()), S_OK);
    ASSERT_EQ(other->InitFromArrays(ox.v, oy.v, Missing()), S_OK);
    ASSERT_EQ(datasets->SetMasterDatasetHandle(1), S_OK);

    KvScooterInfo info;
    info.Prepare(KvScooterInfo::kRefresh, 1000); // x = 2 on 0..10
    chart->GetDatasets()->GetScooterTexts(info, false);
    EXPECT_EQ(info.label, u"2");
    EXPECT_EQ(info.valueTexts, (std::vector<std::u16string>{u"20", u"b=20"}));
    EXPECT_EQ(info.valueColors, (std::vector<COLORREF>{kBlue | 0x2000000, kRed | 0x2000000}));

    info.Prepare(KvScooterInfo::kRefresh, 1100); // nearest master point: 2.5
    chart->GetDatasets()->GetScooterTexts(info, true);
    EXPECT_EQ(info.x, 1250);
    EXPECT_EQ(info.label, u"2.5");
    EXPECT_EQ(info.valueTexts, (std::vector<std::u16string>{u"25", u"b=30"}));

    ASSERT_EQ(other->put_ShowsInfo(0), S_OK);
    info.Prepare(KvScooterInfo::kRefresh, 1000);
    chart->GetDatasets()->GetScooterTexts(info, false);
    EXPECT_EQ(info.valueTexts.size(), 1u);
}

// A scooter on a custom chart: over bars alone it names the bar and shows its value; once there
// are datasets, their values at the scooter under the master's x.
TEST_F(Datasets, AScooterReadsTheBarsOrTheDatasets) {
    PlotviaPtr<IKvChartBars> bars;
    ASSERT_EQ(control->get_Bars(bars.Out()), S_OK);
    for (double v : {3.0, 8.0}) {
        PlotviaPtr<IKvChartBar> bar;
        ASSERT_EQ(bars->Add(-1, bar.Out()), S_OK);
        bar->put_Value(v);
        BSTR label = SysAllocString(v == 3.0 ? u"first" : u"second");
        bar->put_Label(label);
        SysFreeString(label);
    }
    PlotviaPtr<IKvScooters> scooters;
    ASSERT_EQ(control->get_Scooters(scooters.Out()), S_OK);
    LONG handle = 0;
    ASSERT_EQ(scooters->AddAtLocation(75, &handle), S_OK);
    PlotviaPumpMessages();
    auto texts = [&] {
        std::vector<std::u16string> t;
        chart->GetScooters()->GetManager().FindScooter(handle)->GetPositionAndTexts(nullptr, &t,
                                                                                    nullptr);
        return t;
    };
    EXPECT_EQ(chart->GetScooters()->GetManager().FindScooter(handle)->label, u"second");
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"8"}));

    PlotviaPtr<IKvDataset> d = Add(5);
    PlotviaPtr<IKvChartScale> xs, ys;
    d->get_XScale(xs.Out());
    d->get_YScale(ys.Out());
    xs->SetRange(Number(0), Number(4));
    ys->SetRange(Number(0), Number(10));
    Array x(VT_R8, {0, 4}), y(VT_R8, {0, 8});
    ASSERT_EQ(d->InitFromArrays(x.v, y.v, Missing()), S_OK);
    ASSERT_EQ(datasets->SetMasterDatasetHandle(5), S_OK);
    PlotviaPumpMessages();
    EXPECT_EQ(chart->GetScooters()->GetManager().FindScooter(handle)->label, u"3");
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"6"}));
}

// A custom chart with two datasets and five bars: the bars under the datasets, a stepped line
// with markers and a smooth line, each dataset's y axis in its colour beside the bars' axis, the
// master's x axis below.
struct CustomChart : Datasets {
    static constexpr COLORREF kBarColours[5] = {RGB(250, 210, 140), RGB(180, 220, 170),
                                                RGB(170, 200, 235), RGB(235, 180, 200),
                                                RGB(210, 200, 170)};
    static void Values(std::vector<double>& ax, std::vector<double>& ay, std::vector<double>& bx,
                       std::vector<double>& by) {
        for (int i = 0; i <= 40; ++i) {
            ax.push_back(i * 0.25);
            ay.push_back(20 + 15 * std::sin(i * 0.25 / 1.6));
        }
        for (int i = 0; i <= 10; ++i) {
            bx.push_back(i);
            by.push_back(100 + 12 * i - (i % 3) * 9);
        }
    }
    static constexpr double kBarValues[5] = {12, 25, 18, 30, 22};
};

TEST_F(CustomChart, TwoDatasetsAndFiveBarsMatchTheReferencePicture) {
    std::vector<double> ax, ay, bx, by;
    Values(ax, ay, bx, by);
    PlotviaPtr<IKvChartBars> bars;
    ASSERT_EQ(control->get_Bars(bars.Out()), S_OK);
    for (int i = 0; i < 5; ++i) {
        PlotviaPtr<IKvChartBar> bar;
        ASSERT_EQ(bars->Add(-1, bar.Out()), S_OK);
        bar->put_Value(kBarValues[i]);
        bar->put_FillColor(kBarColours[i]);
        bar->put_LineColor(RGB(120, 120, 120));
    }
    PlotviaPtr<IKvChartScale> barScale;
    bars->get_ValueScale(barScale.Out());
    barScale->SetRange(Number(0), Number(50));

    PlotviaPtr<IKvDataset> a = Add(1), b = Add(2);
    Array axv(VT_R8, ax), ayv(VT_R8, ay), bxv(VT_R8, bx), byv(VT_R8, by);
    a->put_ForeColor(kBlue);
    a->put_LineWidth(2);
    b->put_ForeColor(kRed);
    b->put_Stepped(VARIANT_TRUE);
    PlotviaPtr<IKvTrendMarkers> markers;
    a->get_Markers(markers.Out());
    markers->put_IsVisible(VARIANT_FALSE);
    for (auto* d : {&a, &b}) {
        (*d)->AutoscaleX(VARIANT_TRUE);
        (*d)->AutoscaleY(VARIANT_TRUE);
    }
    ASSERT_EQ(a->InitFromArrays(axv.v, ayv.v, Missing()), S_OK);
    ASSERT_EQ(b->InitFromArrays(bxv.v, byv.v, Missing()), S_OK);
    ASSERT_EQ(datasets->SetMasterDatasetHandle(1), S_OK);
    PlotviaPumpMessages();

    const PixelSurface picture = Capture(PlotviaGetControlWindow(unknown));
    const GoldenResult golden = CompareWithGolden(picture, "custom-chart");
    EXPECT_TRUE(golden.passed) << golden.message;
}

// The same chart set up by member names paints the same picture.
TEST_F(CustomChart, ByNameTheSameChartPaintsTheSamePicture) {
    std::vector<double> ax, ay, bx, by;
    Values(ax, ay, bx, by);
    DispatchDriver byName(PlotviaPtr<IDispatch>::Query(unknown).Get());
    IDispatch* barsObject = nullptr;
    ASSERT_EQ(byName.GetObject(u"Bars", &barsObject), S_OK);
    DispatchDriver barsByName(barsObject);
    barsObject->Release();
    for (int i = 0; i < 5; ++i) {
        IDispatch* barObject = nullptr;
        ASSERT_EQ(barsByName.GetObject(u"Add", &barObject), S_OK);
        DispatchDriver bar(barObject);
        barObject->Release();
        bar.Put(u"Value", Number(kBarValues[i]));
        bar.Put(u"FillColor", DispatchDriver::Integer(static_cast<LONG>(kBarColours[i])));
        bar.Put(u"LineColor", DispatchDriver::Integer(static_cast<LONG>(RGB(120, 120, 120))));
    }
    IDispatch* scaleObject = nullptr;
    ASSERT_EQ(barsByName.GetObject(u"ValueScale", &scaleObject), S_OK);
    DispatchDriver(scaleObject).Call(u"SetRange", {Number(0), Number(50)});
    scaleObject->Release();

    IDispatch* datasetsObject = nullptr;
    ASSERT_EQ(byName.GetObject(u"Datasets", &datasetsObject), S_OK);
    DispatchDriver datasetsByName(datasetsObject);
    datasetsObject->Release();
    auto add = [&](LONG handle, COLORREF colour, const std::vector<double>& x,
                   const std::vector<double>& y, bool first) {
        IDispatch* object = nullptr;
        ASSERT_EQ(datasetsByName.GetObject(u"Add", &object, {DispatchDriver::Integer(handle)}),
                  S_OK);
        DispatchDriver d(object);
        object->Release();
        d.Put(u"ForeColor", DispatchDriver::Integer(static_cast<LONG>(colour)));
        if (first) {
            d.Put(u"LineWidth", DispatchDriver::Integer(2));
            IDispatch* markers = nullptr;
            ASSERT_EQ(d.GetObject(u"Markers", &markers), S_OK);
            DispatchDriver(markers).Put(u"IsVisible", DispatchDriver::Boolean(false));
            markers->Release();
        } else {
            d.Put(u"Stepped", DispatchDriver::Boolean(true));
        }
        d.Call(u"AutoscaleX", {DispatchDriver::Boolean(true)});
        d.Call(u"AutoscaleY", {DispatchDriver::Boolean(true)});
        Array xv(VT_R8, x), yv(VT_R8, y);
        EXPECT_EQ(d.Call(u"InitFromArrays", {xv.v, yv.v}), S_OK); // the status left out
        EXPECT_EQ(d.Call(u"InitFromArrays", {Number(1), yv.v}), E_FAIL);
    };
    add(1, kBlue, ax, ay, true);
    add(2, kRed, bx, by, false);
    ASSERT_EQ(datasetsByName.Call(u"SetMasterDatasetHandle", {DispatchDriver::Integer(1)}), S_OK);
    VARIANT count{};
    ASSERT_EQ(datasetsByName.Get(u"Count", &count), S_OK);
    EXPECT_EQ(count.lVal, 2);
    PlotviaPumpMessages();

    const PixelSurface picture = Capture(PlotviaGetControlWindow(unknown));
    const GoldenResult golden = CompareWithGolden(picture, "custom-chart");
    EXPECT_TRUE(golden.passed) << golden.message;
}

} // namespace
