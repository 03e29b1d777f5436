// Annotations as a host adds them through IKvPlotvia::Annotations: texts in each of the nine
// areas, alignments and the opaque box, chart lines and polylines across the plot, the right
// margin fitted to right-area texts, removing, images from files and picture objects, and the
// errors of each member.
#include "../control/ChartFixture.h"

#include "DispatchDriver.h"
#include "axes/KvAnnotations.h"
#include "platform/gdi/GdiApi.h"
#include "platform/sys/WideText.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaPtr.h"
#include "render/ImageHolder.h"
#include "render/KvImagePrimitive.h"
#include "render/KvPointTextPrimitive.h"
#include "render/KvPolylinePrimitive.h"
#include "scales/KvTimeScale.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr OLE_COLOR kBlack = 0x000000;
constexpr OLE_COLOR kRed = 0x0000FF; // as a device colour: 0x00BBGGRR

// Rows and columns where after differs from before, as a rectangle (empty when none).
RECT Changed(const PixelSurface& before, const PixelSurface& after) {
    RECT r{after.Width(), after.Height(), 0, 0};
    for (int y = 0; y < after.Height(); ++y)
        for (int x = 0; x < after.Width(); ++x)
            if (before.Pixel(x, y) != after.Pixel(x, y)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right == 0 ? RECT{} : r;
}

// The bounding box of pixels of colour rgb.
RECT Find(const PixelSurface& s, std::uint32_t rgb) {
    RECT r{s.Width(), s.Height(), 0, 0};
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.Pixel(x, y) == rgb) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right == 0 ? RECT{} : r;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.right > inner.left;
}

// A width x height PNG of one colour (0x00RRGGBB), written into the build directory.
std::string WritePng(const std::string& name, int width, int height, std::uint32_t rgb) {
    std::string path = std::string(PLOTVIA_BINARY_DIR) + "/" + name;
    PixelSurface s(width, height, rgb);
    EXPECT_TRUE(s.SavePng(path));
    return path;
}

std::string Truncated(const std::string& from, const std::string& name) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string path = std::string(PLOTVIA_BINARY_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size() / 2));
    return path;
}

// A safe array of doubles or 32-bit integers in a variant (the caller clears it).
template <class T> VARIANT Array(std::initializer_list<T> values) {
    constexpr VARTYPE vt = std::is_same_v<T, double> ? VT_R8 : VT_I4;
    SAFEARRAY* a = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(values.size()));
    void* data = nullptr;
    SafeArrayAccessData(a, &data);
    std::copy(values.begin(), values.end(), static_cast<T*>(data));
    SafeArrayUnaccessData(a);
    VARIANT v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    v.parray = a;
    return v;
}

VARIANT Number(double v) {
    return DispatchDriver::Number(v);
}
VARIANT Int(LONG v) {
    return DispatchDriver::Integer(v);
}

struct Annotations : ChartFixture {
    void SetUp() override {
        ChartFixture::SetUp();
        CreateChart();
        PlotviaPtr<IKvPlotvia> plotvia = PlotviaPtr<IKvPlotvia>::Query(unknown);
        ASSERT_EQ(plotvia->get_Annotations(notes.Out()), S_OK);
        window = PlotviaGetControlWindow(unknown);
    }
    PixelSurface Picture() { return Capture(window); }
    // The area's client rectangle in the control's pixels.
    RECT AreaRect(int area) {
        RECT r{};
        chart->GetAreaObject(area)->GetClientRect(r);
        return r;
    }
    HRESULT Text(const char16_t* text, double x, double y, int area, OLE_COLOR color, int alignment,
                 LONG* handle, IDispatch* picture = nullptr) {
        BSTR b = SysAllocString(text);
        HRESULT hr = notes->AddText(b, x, y, static_cast<kvcChartAreaEnum>(area), color,
                                    static_cast<kvcAlignEnum>(alignment), picture, handle);
        SysFreeString(b);
        return hr;
    }
    template <class P> P* Primitive(int area, LONG handle) {
        return dynamic_cast<P*>(chart->GetAreaObject(area)->GetGraphic()->FindByTag(handle));
    }
    int Count(int area) { return chart->GetAreaObject(area)->GetGraphic()->GetCount(); }

    PlotviaPtr<IKvTrendAnnotations> notes;
    HWND window = nullptr;
};

} // namespace

// A text centred in each area lands inside that area, near its middle.
TEST_F(Annotations, TextsLandInEachOfTheNineAreas) {
    // A right-area text sets the right margin (60 pixels for a short one): set it first, so that
    // only the texts themselves change the picture.
    LONG blank = 0;
    ASSERT_EQ(Text(u" ", 0, 0, kvcRight, kBlack, 17, &blank), S_OK);
    for (int area = 1; area <= 9; ++area) {
        SCOPED_TRACE(area);
        PixelSurface before = Picture();
        LONG handle = 0;
        ASSERT_EQ(Text(u"Ab", 50, 50, area, kBlack, kvcAlignCenterCenter, &handle), S_OK);
        EXPECT_NE(handle, 0);
        RECT drawn = Changed(before, Picture());
        RECT a = AreaRect(area);
        EXPECT_TRUE(Inside(drawn, a));
        EXPECT_NEAR((drawn.left + drawn.right) / 2.0, (a.left + a.right) / 2.0, 3);
        EXPECT_NEAR((drawn.top + drawn.bottom) / 2.0, (a.top + a.bottom) / 2.0, 3);
        ASSERT_EQ(notes->Remove(handle, static_cast<kvcChartAreaEnum>(area)), S_OK);
    }
}

// Percent positions count from the area's bottom-left corner; the alignment bits name the text
// box's edge on the anchor, with a two-pixel pad on either side and one above and below.
TEST_F(Annotations, PositionsAndAlignmentsPlaceTheTextBox) {
    struct Case {
        double x, y;
        int alignment;
        bool left, bottom; // which corner of the plot the text box hugs
    } cases[] = {
        {0, 0, kvcAlignBottomLeft, true, true},
        {100, 0, kvcAlignBottomRight, false, true},
        {0, 100, kvcAlignTopLeft, true, false},
        {100, 100, kvcAlignTopRight, false, false},
    };
    const RECT plot = AreaRect(kvcCenter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        PixelSurface before = Picture();
        LONG handle = 0;
        ASSERT_EQ(Text(u"Wq", c.x, c.y, kvcCenter, kBlack, c.alignment, &handle), S_OK);
        RECT drawn = Changed(before, Picture());
        ASSERT_TRUE(Inside(drawn, plot));
        if (c.left)
            EXPECT_LE(drawn.left - plot.left, 4);
        else
            EXPECT_LE(plot.right - drawn.right, 4);
        if (c.bottom)
            EXPECT_LE(plot.bottom - drawn.bottom, 5);
        else
            EXPECT_LE(drawn.top - plot.top, 5);
        notes->Remove(handle, kvcCenter);
    }
}

// Alignments above 9999 lose 9999 and put the text on an opaque box of its own colour, which
// "[III]" shows as a plain colour swatch.
TEST_F(Annotations, AlignmentsAbove9999DrawAnOpaqueBox) {
    LONG handle = 0;
    ASSERT_EQ(Text(u"[III]", 50, 50, kvcCenter, kRed, 10034, &handle), S_OK);
    auto* text = Primitive<KvPointTextPrimitive>(kvcCenter, handle);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetAlignment(), 35u);
    EXPECT_FALSE(text->IsTransparent());
    EXPECT_EQ(text->GetBackBrush().lbColor, kRed);
    RECT swatch = Find(Picture(), 0xFF0000);
    EXPECT_GT(swatch.right - swatch.left, 5);
    EXPECT_GT(swatch.bottom - swatch.top, 5);
    EXPECT_TRUE(Inside(swatch, AreaRect(kvcCenter)));

    LONG plain = 0;
    ASSERT_EQ(Text(u"plain", 50, 20, kvcCenter, kRed, 34, &plain), S_OK);
    EXPECT_TRUE(Primitive<KvPointTextPrimitive>(kvcCenter, plain)->IsTransparent());
}

TEST_F(Annotations, ChartLinesRunAcrossThePlotAtAPercentOrATime) {
    KvTimeScale* scale = chart->GetTimeScale();
    ASSERT_EQ(scale->SetFileTimeRange(kNow, kNow + 36000000000LL), S_OK); // one hour
    const DATE halfHour = PlotviaDateFromUnixSeconds((kNow - 116444736000000000LL) / 1e7 + 1800);
    struct Case {
        VARIANT location;
        POINT from, to;
    } cases[] = {
        {Number(50), {0, 2500}, {5000, 2500}},
        {Number(0), {0, 5000}, {5000, 5000}},
        {Int(100), {0, 0}, {5000, 0}},
        {Number(12.5), {0, 4375}, {5000, 4375}},
        {DispatchDriver::Date(halfHour), {2500, 0}, {2500, 5000}},
    };
    for (const Case& c : cases) {
        LONG handle = 0;
        ASSERT_EQ(notes->AddChartLine(c.location, kRed, kvSolidLine, 0, &handle), S_OK);
        auto* line = Primitive<KvPolylinePrimitive>(kvcCenter, handle);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->GetPoints().size(), 2u);
        EXPECT_EQ(line->GetPoints()[0].x, c.from.x);
        EXPECT_EQ(line->GetPoints()[0].y, c.from.y);
        EXPECT_EQ(line->GetPoints()[1].x, c.to.x);
        EXPECT_EQ(line->GetPoints()[1].y, c.to.y);
    }
    // The 50 % line is painted across the middle of the plot.
    const RECT plot = AreaRect(kvcCenter);
    PixelSurface s = Picture();
    const int middle = (plot.top + plot.bottom - 1) / 2;
    int red = 0;
    for (int x = plot.left; x < plot.right; ++x)
        for (int y = middle - 1; y <= middle + 1; ++y)
            red += s.Pixel(x, y) == 0xFF0000 ? 1 : 0;
    EXPECT_GE(red, plot.right - plot.left - 2);

    LONG handle = 0;
    BSTR word = SysAllocString(u"high");
    EXPECT_EQ(notes->AddChartLine(DispatchDriver::Text(word), kRed, kvSolidLine, 0, &handle),
              DISP_E_TYPEMISMATCH);
    SysFreeString(word);
    EXPECT_EQ(notes->AddChartLine(Number(50), 0x80000099u, kvSolidLine, 0, &handle), E_INVALIDARG);
    EXPECT_EQ(handle, 0);
    // Any style and width are taken as given; the device draws what it can of them.
    for (auto [style, width] : {std::pair{9, 0}, {kvDashLine, -3}, {kvSolidLine, 1 << 30}}) {
        EXPECT_EQ(notes->AddChartLine(Number(25), kRed, static_cast<kvLineStyleEnum>(style), width,
                                      &handle),
                  S_OK);
        auto* line = Primitive<KvPolylinePrimitive>(kvcCenter, handle);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetPen().lopnStyle, static_cast<UINT>(style));
        EXPECT_EQ(line->GetPen().lopnWidth.x, width);
    }
    Picture(); // and they paint
}

TEST_F(Annotations, PolylinesMapHostValuesOntoThePlot) {
    struct Case {
        const char* name;
        VARIANT xs, ys, xMax;
        std::vector<POINT> points;
    } cases[] = {
        {"peak with the default limits",
         Array<double>({0, 50, 100}),
         Array<double>({0, 100, 0}),
         Int(100),
         {{0, 5000}, {2500, 0}, {5000, 5000}}},
        // Integer values reach both ends exactly: the first point sits on the left edge.
        {"integers up to 3",
         Array<LONG>({0, 1, 2, 3}),
         Array<LONG>({0, 0, 0, 0}),
         Int(3),
         {{0, 5000}, {1666, 5000}, {3333, 5000}, {5000, 5000}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LONG handle = 0;
        ASSERT_EQ(notes->AddPolyLine(c.xs, c.ys, kRed, kvSolidLine, 0, Int(0), c.xMax, Int(0),
                                     Int(100), &handle),
                  S_OK);
        auto* line = Primitive<KvPolylinePrimitive>(kvcCenter, handle);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->GetPoints().size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(line->GetPoints()[i].x, c.points[i].x) << i;
            EXPECT_EQ(line->GetPoints()[i].y, c.points[i].y) << i;
        }
        VariantClear(&c.xs);
        VariantClear(&c.ys);
    }
    // The peak is painted from the bottom-left corner up to the top centre.
    const RECT plot = AreaRect(kvcCenter);
    PixelSurface s = Picture();
    RECT red = Find(s, 0xFF0000);
    EXPECT_LE(red.left - plot.left, 1);
    EXPECT_LE(plot.right - red.right, 1);
    EXPECT_LE(red.top - plot.top, 1);
    const int centre = (plot.left + plot.right - 1) / 2;
    bool peak = false;
    for (int x = centre - 2; x <= centre + 2; ++x)
        for (int y = plot.top; y < plot.top + 3; ++y)
            peak |= s.Pixel(x, y) == 0xFF0000;
    EXPECT_TRUE(peak);
}

TEST_F(Annotations, PolylinesRefuseWhatTheyCannotDraw) {
    VARIANT two = Array<double>({0, 100});
    VARIANT one = Array<double>({50});
    struct Case {
        const char* name;
        VARIANT xs, ys;
        kvLineStyleEnum style;
    } cases[] = {
        {"x not an array", Number(3), two, kvSolidLine},
        {"y not an array", two, Number(3), kvSolidLine},
        {"fewer y than x", two, one, kvSolidLine},
    };
    const int before = Count(kvcCenter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LONG handle = 7;
        EXPECT_EQ(notes->AddPolyLine(c.xs, c.ys, kRed, c.style, 0, Int(0), Int(100), Int(0),
                                     Int(100), &handle),
                  E_INVALIDARG);
        EXPECT_EQ(handle, 0);
    }
    EXPECT_EQ(Count(kvcCenter), before);
    VariantClear(&two);
    VariantClear(&one);
}

// Right-area texts widen the right margin to the widest of them; on a narrow chart a long text
// is cut to fit 15 % of the width and ends in "...". Removing them does not narrow it again.
TEST_F(Annotations, RightAreaTextsFitTheRightMargin) {
    ::MoveWindow(window, 0, 0, 400, 300, TRUE);
    PlotviaPumpMessages();
    const std::u16string forty = u"Reactor outlet temperature, second stage";
    ASSERT_EQ(forty.size(), 40u);
    LONG handle = 0;
    ASSERT_EQ(Text(forty.c_str(), 0, 50, kvcRight, kBlack, kvcAlignCenterLeft, &handle), S_OK);
    auto* text = Primitive<KvPointTextPrimitive>(kvcRight, handle);
    ASSERT_NE(text, nullptr);
    const std::u16string shown = text->GetText();
    EXPECT_LT(shown.size(), forty.size());
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    EXPECT_EQ(forty.substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));
    int l, r, t, b;
    chart->GetMarginValues(l, r, t, b);
    EXPECT_LE(r, 0.15 * 400 + 40); // about 15 % of the width: the cut text plus its "..."
    EXPECT_GT(r, 40);
    const int fitted = r;

    // A short text counts as 60 pixels and never grows the fitted margin past the widest.
    ASSERT_EQ(Text(u"pH", 0, 20, kvcRight, kBlack, kvcAlignCenterLeft, &handle), S_OK);
    chart->GetMarginValues(l, r, t, b);
    EXPECT_EQ(r, std::max(fitted, 60));
    EXPECT_EQ(Primitive<KvPointTextPrimitive>(kvcRight, handle)->GetText(), u"pH");
    ASSERT_EQ(notes->RemoveAll(kvcRight), S_OK);
    EXPECT_EQ(Count(kvcRight), 0);
    chart->GetMarginValues(l, r, t, b);
    EXPECT_EQ(r, std::max(fitted, 60));

    // After removal the widths start again: one short text now sets 60 pixels.
    ASSERT_EQ(Text(u"pH", 0, 20, kvcRight, kBlack, kvcAlignCenterLeft, &handle), S_OK);
    chart->GetMarginValues(l, r, t, b);
    EXPECT_EQ(r, 60);
}

TEST_F(Annotations, RemoveTakesOnlyWhatIsInTheGivenArea) {
    LONG top = 0, centre = 0;
    ASSERT_EQ(Text(u"top", 50, 50, kvcTop, kBlack, 34, &top), S_OK);
    ASSERT_EQ(Text(u"centre", 50, 50, kvcCenter, kBlack, 34, &centre), S_OK);
    EXPECT_NE(top, centre);
    const int plotItems = Count(kvcCenter);
    EXPECT_EQ(notes->Remove(top, kvcCenter), S_OK); // not there: nothing changes
    EXPECT_EQ(Count(kvcCenter), plotItems);
    EXPECT_EQ(Count(kvcTop), 1);
    EXPECT_EQ(notes->Remove(top, kvcTop), S_OK);
    EXPECT_EQ(Count(kvcTop), 0);

    struct Case {
        HRESULT got;
    } outside[] = {
        {Text(u"x", 0, 0, 0, kBlack, 17, &top)},
        {Text(u"x", 0, 0, 10, kBlack, 17, &top)},
        {notes->Remove(centre, static_cast<kvcChartAreaEnum>(10))},
        {notes->RemoveAll(static_cast<kvcChartAreaEnum>(-1))},
        {notes->RemoveAll(static_cast<kvcChartAreaEnum>(10))},
    };
    for (const Case& c : outside)
        EXPECT_EQ(c.got, E_INVALIDARG);
    EXPECT_EQ(Count(kvcCenter), plotItems);

    ASSERT_EQ(notes->RemoveAll(static_cast<kvcChartAreaEnum>(0)), S_OK);
    for (int area = 1; area <= 9; ++area)
        EXPECT_EQ(Count(area), 0) << area;
}

// Late bound, as a script calls it: the area, colour and alignment have defaults.
TEST_F(Annotations, MembersWorkByNameWithTheirDefaults) {
    DispatchDriver driver(reinterpret_cast<IDispatch*>(notes.Get()));
    BSTR text = SysAllocString(u"by name");
    VARIANT handle{};
    ASSERT_EQ(
        driver.Call(u"AddText", {DispatchDriver::Text(text), Number(50), Number(50)}, &handle),
        S_OK);
    SysFreeString(text);
    auto* p = Primitive<KvPointTextPrimitive>(kvcCenter, handle.lVal);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetAlignment(), static_cast<DWORD>(kvcAlignTopLeft));
    EXPECT_EQ(p->GetColor(), ::GetSysColor(COLOR_BTNTEXT));

    VARIANT xs = Array<double>({0, 100}), ys = Array<double>({0, 100});
    VARIANT line{};
    ASSERT_EQ(driver.Call(u"AddPolyLine", {xs, ys}, &line), S_OK);
    ASSERT_NE(Primitive<KvPolylinePrimitive>(kvcCenter, line.lVal), nullptr);
    EXPECT_EQ(Primitive<KvPolylinePrimitive>(kvcCenter, line.lVal)->GetPoints()[1].x, 5000);
    VariantClear(&xs);
    VariantClear(&ys);
    EXPECT_EQ(driver.Call(u"RemoveAll", {}), S_OK);
    EXPECT_EQ(Count(kvcCenter), 0);
}

// A host that keeps the collection after the chart has gone gets E_FAIL from every member.
TEST_F(Annotations, ACollectionWithoutItsChartFails) {
    PlotviaReleaseControl(unknown);
    unknown = nullptr;
    LONG handle = 0;
    VARIANT xs = Array<double>({0});
    EXPECT_EQ(Text(u"late", 0, 0, kvcCenter, kBlack, 17, &handle), E_FAIL);
    EXPECT_EQ(notes->AddChartLine(Number(1), kBlack, kvSolidLine, 0, &handle), E_FAIL);
    EXPECT_EQ(
        notes->AddPolyLine(xs, xs, kBlack, kvSolidLine, 0, Int(0), Int(1), Int(0), Int(1), &handle),
        E_FAIL);
    EXPECT_EQ(notes->Remove(1, kvcCenter), E_FAIL);
    EXPECT_EQ(notes->RemoveAll(static_cast<kvcChartAreaEnum>(0)), E_FAIL);
    VariantClear(&xs);
}

// ---- images ----------------------------------------------------------------------------------

struct ImageAnnotations : Annotations {
    HRESULT Image(const std::u16string& command, LONG* handle, OLE_COLOR size = 0,
                  IDispatch* picture = nullptr, int area = kvcCenter) {
        std::u16string text = u"KvAnnotations::AddImage" + command;
        return Text(text.c_str(), 50, 50, area, size, kvcAlignCenterCenter, handle, picture);
    }
    HRESULT Exists(const std::u16string& key) {
        LONG ignored = 0;
        return Image(u"DoesImageExist:ID:" + key, &ignored);
    }
    static std::u16string Wide(const std::string& s) { return WideFromUtf8(s); }
};

TEST_F(ImageAnnotations, APictureShowsAtItsOwnSizeOrAtTheSizeGiven) {
    const std::string red = WritePng("annotation-red.png", 100, 50, 0xFF0000);
    struct Case {
        OLE_COLOR size;
        int width, height;
    } cases[] = {
        {0, 100, 50},
        {0x80000012u, 100, 50}, // the default colour is no size
        {30, 30, 30},
    };
    const RECT plot = AreaRect(kvcCenter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        LONG handle = 0;
        ASSERT_EQ(Image(Wide(red), &handle, c.size), S_OK);
        RECT drawn = Find(Picture(), 0xFF0000);
        EXPECT_NEAR(drawn.right - drawn.left, c.width, 1);
        EXPECT_NEAR(drawn.bottom - drawn.top, c.height, 1);
        EXPECT_NEAR((drawn.left + drawn.right) / 2.0, (plot.left + plot.right) / 2.0, 1.5);
        EXPECT_NEAR((drawn.top + drawn.bottom) / 2.0, (plot.top + plot.bottom) / 2.0, 1.5);
        notes->Remove(handle, kvcCenter);
    }
    EXPECT_TRUE(chart->IsMarginFitPending());
}

// Each file is cached under its own name, so two files show two pictures; a file named by key
// answers the existence query.
TEST_F(ImageAnnotations, PicturesAreCachedByFileAndByKey) {
    const std::string red = WritePng("annotation-red.png", 20, 20, 0xFF0000);
    const std::string blue = WritePng("annotation-blue.png", 20, 20, 0x0000FF);
    LONG a = 0, b = 0, c = 0;
    ASSERT_EQ(Image(Wide(red), &a), S_OK);
    ASSERT_EQ(Image(Wide(blue), &b), S_OK);
    auto* first = Primitive<KvImagePrimitive>(kvcCenter, a);
    auto* second = Primitive<KvImagePrimitive>(kvcCenter, b);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->GetHolder(), second->GetHolder());
    ASSERT_EQ(Image(Wide(red), &c), S_OK);
    EXPECT_EQ(Primitive<KvImagePrimitive>(kvcCenter, c)->GetHolder(), first->GetHolder());

    EXPECT_EQ(Exists(u"logo"), E_FAIL);
    ASSERT_EQ(Image(u"KvAnnotations::ID:ImageFile:" + Wide(blue), &a), S_OK);
    EXPECT_EQ(Exists(u"ImageFile:" + Wide(blue)), S_OK);
    EXPECT_EQ(Exists(Wide(blue)), S_OK);
    EXPECT_EQ(Primitive<KvImagePrimitive>(kvcCenter, a)->GetHolder(), second->GetHolder());

    ASSERT_EQ(notes->RemoveAll(static_cast<kvcChartAreaEnum>(0)), S_OK);
    EXPECT_EQ(Exists(Wide(blue)), E_FAIL); // the cache went with the annotations
}

// A host picture object passed as FontDispatch is cached under the key; later adds of that key
// need no picture.
TEST_F(ImageAnnotations, AHostPictureIsSharedUnderItsKey) {
    const std::string green = WritePng("annotation-green.png", 40, 10, 0x00FF00);
    IStream* stream = nullptr;
    ASSERT_EQ(SHCreateStreamOnFileW(Wide(green).c_str(), STGM_READ, &stream), S_OK);
    IDispatch* picture = nullptr;
    ASSERT_EQ(
        OleLoadPicture(stream, 0, FALSE, IID_IPictureDisp, reinterpret_cast<void**>(&picture)),
        S_OK);
    stream->Release();
    LONG a = 0, b = 0;
    ASSERT_EQ(Image(u"KvAnnotations::ID:logo", &a, 0, picture), S_OK);
    picture->Release();
    ASSERT_EQ(Image(u"KvAnnotations::ID:logo", &b), S_OK);
    EXPECT_EQ(Primitive<KvImagePrimitive>(kvcCenter, a)->GetHolder(),
              Primitive<KvImagePrimitive>(kvcCenter, b)->GetHolder());
    RECT drawn = Find(Picture(), 0x00FF00);
    EXPECT_NEAR(drawn.right - drawn.left, 40, 1);
    EXPECT_NEAR(drawn.bottom - drawn.top, 10, 1);
}

// A picture that cannot be had adds nothing, caches nothing, and says why.
TEST_F(ImageAnnotations, AFileThatCannotBeReadFailsCleanly) {
    const std::string red = WritePng("annotation-red.png", 100, 50, 0xFF0000);
    const std::string cut = Truncated(red, "annotation-truncated.png");
    IDispatch* someObject = nullptr;
    notes->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&someObject));
    const std::string pipe = red + ".pipe"; // would block a reader for ever
    ::unlink(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::u16string command;
        IDispatch* picture;
        HRESULT expected;
    } cases[] = {
        {Wide(cut), nullptr, CTL_E_INVALIDPICTURE},
        {Wide(red) + u".missing", nullptr, STG_E_FILENOTFOUND},
        {Wide(pipe), nullptr, STG_E_ACCESSDENIED},
        {u"/dev/zero", nullptr, STG_E_ACCESSDENIED},
        {u"KvAnnotations::ID:ImageFile:" + Wide(cut), nullptr, CTL_E_INVALIDPICTURE},
        {u"KvAnnotations::ID:nothing", nullptr, E_INVALIDARG},
        {u"KvAnnotations::ID:not-a-picture", someObject, E_INVALIDARG},
    };
    PixelSurface before = Picture();
    for (const Case& c : cases) {
        LONG handle = 5;
        EXPECT_EQ(Image(c.command, &handle, 0, c.picture), c.expected);
        EXPECT_EQ(handle, 0);
    }
    someObject->Release();
    ::unlink(pipe.c_str());
    EXPECT_EQ(Count(kvcCenter), 0);
    EXPECT_EQ(Exists(Wide(cut)), E_FAIL);
    RECT changed = Changed(before, Picture());
    EXPECT_EQ(changed.right, 0) << "nothing was drawn";
}
