// The polyline primitive: how long lines are split into device calls, the last-pixel dot, pen
// widths on a printer, and that every line primitive leaves the device as it found it.
#include "render/KvPolylinePrimitive.h"

#include "TestSurfaceDC.h"
#include "render/KvFixedLenSegmentPrimitive.h"
#include "render/KvPointTextPrimitive.h"
#include "render/KvPolygonPrimitive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Draws line primitives on small in-memory surfaces and judges them from two sides: the recorder
// turns each observed polyline call into an index and count within the primitive's own point
// array, and the surface shows which pixels were painted. The closing test builds different
// primitives behind their common base and compares a snapshot of the device taken before and after
// each one draws.
const RECT kNoClip{};
constexpr int kPolylineOp = 1; // GdiCall::op of Polyline

// The Polyline calls a drawing makes: first point index and point count of each.
struct Call {
    long first;
    int count;
    bool operator==(const Call&) const = default;
};

// Records for as long as it lives. The destructor clears the observer instead of reinstating an
// earlier one, so two recorders must not overlap. It keeps a reference to the point vector, which
// therefore has to outlive it.
class CallRecorder {
public:
    explicit CallRecorder(const KvPolylinePrimitive::Points& points) : m_points(points) {
        GdiSetCallObserver(&CallRecorder::Observe, this);
    }
    ~CallRecorder() { GdiSetCallObserver(nullptr, nullptr); }
    std::vector<Call> polylines;

private:
    static void Observe(const GdiCall& call, void* context) {
        // The index comes from subtracting pointers, which has a meaning only while the primitive
        // hands the device pointers into its own vector and not into a copy.
        auto* self = static_cast<CallRecorder*>(context);
        if (call.op == kPolylineOp)
            self->polylines.push_back(
                {static_cast<long>(call.pts - self->m_points.data()), call.count});
    }
    const KvPolylinePrimitive::Points& m_points;
};

// The x values wrap at 100, so even 15001 points stay on the 100-pixel-wide test surface.
KvPolylinePrimitive::Points Horizontal(int n) {
    KvPolylinePrimitive::Points points(n);
    for (int i = 0; i < n; ++i)
        points[i] = {i % 100, 5};
    return points;
}

} // namespace

TEST(KvPolylinePrimitive, LongLinesAreDrawnInChunksThatShareASegment) {
    // Each further chunk starts two points before the end of the previous one, so the last segment
    // is drawn again. With 2500 points and a pen 2 wide the chunks hold 1000: they start at 0, 998
    // and 1996, and the last takes the remaining 504. With the thin pens here the limit is 15000,
    // so 15001 points leave a second call of 3 from 14998.
    struct Case {
        int points;
        int penWidth;
        std::vector<Call> expected;
    } cases[] = {
        {1, 0, {}},
        {2, 0, {{0, 2}}},
        {15000, 1, {{0, 15000}}},
        {15001, 0, {{0, 15000}, {14998, 3}}},
        {2500, 2, {{0, 1000}, {998, 1000}, {1996, 504}}},
    };
    for (const auto& c : cases) {
        TestSurfaceDC device(100, 10);
        KvPolylinePrimitive line;
        line.SetPen({PS_SOLID, {c.penWidth, 0}, 0});
        line.GetPoints() = Horizontal(c.points);
        CallRecorder recorder(line.GetPoints());
        line.Draw(&device.dc, kNoClip);
        EXPECT_EQ(recorder.polylines, c.expected) << c.points << " points, width " << c.penWidth;
    }
}

// A part of a long line, as an owner picks the part that can show, paints what the whole line
// paints: a solid copied pen from any point, a patterned pen and exclusive-or from the start of
// the chunk that holds the part's first point.
TEST(KvPolylinePrimitive, APartOfALinePaintsWhatTheWholeLinePaints) {
    struct Case {
        const char* name;
        UINT style;
        int width;
        int rop;
    } cases[] = {
        {"solid", PS_SOLID, 0, R2_COPYPEN},
        {"dashed", PS_DASH, 0, R2_COPYPEN},
        {"dotted", PS_DOT, 0, R2_COPYPEN},
        {"wide", PS_SOLID, 3, R2_COPYPEN},
        {"exclusive-or", PS_SOLID, 0, R2_XORPEN},
        {"dash-dot, not-xor", PS_DASHDOT, 0, R2_NOTXORPEN},
    };
    // 40000 points along x from far left of the picture to beyond its right.
    KvPolylinePrimitive::Points points;
    unsigned seed = 7;
    for (int i = 0; i < 40000; ++i) {
        seed = seed * 1103515245u + 12345u;
        points.push_back({-300000 + 8 * i, static_cast<LONG>((seed >> 16) % 1000)});
    }
    const long long from = -100, to = 1100; // the picture with a margin, in logical units
    const size_t first =
        std::partition_point(points.begin(), points.end(), [&](POINT p) { return p.x < from; }) -
        points.begin() - 1;
    const size_t last =
        std::partition_point(points.begin(), points.end(), [&](POINT p) { return p.x <= to; }) -
        points.begin();
    for (const Case& c : cases) {
        TestSurfaceDC whole(100, 100), part(100, 100);
        for (TestSurfaceDC* device : {&whole, &part}) {
            device->Map({0, 0}, {1000, 1000}, {0, 0}, {100, 100});
            device->dc.SetROP2(c.rop);
        }
        KvPolylinePrimitive line;
        line.SetPen({c.style, {c.width, 0}, RGB(0, 0, 255)});
        line.GetPoints() = points;
        line.Draw(&whole.dc, kNoClip);
        int handed = 0;
        {
            CallRecorder recorder(line.GetPoints());
            line.DrawRange(&part.dc, kNoClip, first, last);
            for (const Call& call : recorder.polylines)
                handed += call.count;
        }
        EXPECT_TRUE(whole.surface == part.surface) << c.name;
        EXPECT_LT(handed, 16000) << c.name; // at most the part and the start of its chunk
        EXPECT_GT(whole.CountPainted(), 500) << c.name;
    }
}

TEST(KvPolylinePrimitive, LastVertexIsDottedWhenItOrTheNextPixelIsInTheClip) {
    // The last vertex is (10, 5) and its diagonal neighbour (11, 6). A clip starting at (11, 6)
    // still contains the neighbour, one starting at (12, 7) contains neither, and an empty clip
    // contains no point at all.
    struct Case {
        RECT clip;
        bool dotted;
    } cases[] = {
        {{0, 0, 20, 20}, true},
        {{11, 6, 20, 20}, true}, // only the last point + (1, 1) is inside
        {{12, 7, 20, 20}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        TestSurfaceDC device(20, 20);
        KvPolylinePrimitive line;
        line.SetPoints({{2, 5}, {10, 5}});
        line.Draw(&device.dc, c.clip);
        // A polyline leaves out its final pixel, so the line itself ends at (9, 5) and only the
        // extra dot can paint (10, 5).
        EXPECT_TRUE(device.Painted(9, 5));
        EXPECT_EQ(device.Painted(10, 5), c.dotted) << c.clip.left << "," << c.clip.top;
    }
    // A single point draws nothing at all.
    TestSurfaceDC device(20, 20);
    KvPolylinePrimitive dot;
    dot.SetPoints({{10, 5}});
    dot.Draw(&device.dc, {0, 0, 20, 20});
    EXPECT_EQ(device.CountPainted(), 0);
}

TEST(KvPolylinePrimitive, LastVertexAtTheEdgeOfTheCoordinateRangeDrawsNothingVisible) {
    // Looking at the pixel after the last vertex adds 1 to each coordinate, which would overflow
    // at the maximum. The last case, kMax - 1, is the largest x that can still be increased.
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    const POINT lasts[] = {{kMax, 5}, {5, kMax}, {kMax, kMax}, {kMax - 1, 19}};
    for (const POINT last : lasts) {
        TestSurfaceDC device(20, 20);
        KvPolylinePrimitive line;
        // Starting at y 30, below the 20-pixel surface, keeps the segments themselves out of
        // sight, so any painted pixel would come from a misplaced dot.
        line.SetPoints({{last.x, 30}, last});
        line.Draw(&device.dc, {0, 0, 20, 20});
        EXPECT_EQ(device.CountPainted(), 0) << last.x << "," << last.y;
    }
}

TEST(KvPolylinePrimitive, PrinterScalesWidePensByItsResolution) {
    // Six times the screen's 96 dpi: a 2-pixel pen becomes 12 pixels wide, a 1-pixel pen stays.
    for (auto [width, expected] : {std::pair{2, 12}, std::pair{1, 1}}) {
        TestSurfaceDC printer(100, 100, 576);
        KvPolylinePrimitive line;
        line.SetPen({PS_SOLID, {width, 0}, 0});
        line.SetPoints({{50, 20}, {50, 80}});
        line.Draw(&printer.dc, kNoClip);
        int painted = 0;
        // Row 50 crosses the vertical line midway between its ends, so the count is the pen's
        // width and the shape of the line ends plays no part.
        for (int x = 0; x < 100; ++x)
            painted += printer.Painted(x, 50) ? 1 : 0;
        EXPECT_EQ(painted, expected) << "pen width " << width;
    }
}

// Every line and text primitive selects back what it selected, restores the attributes it set
// and deletes what it created.
TEST(LinePrimitives, DrawingLeavesTheDeviceAsItWas) {
    std::vector<std::function<std::unique_ptr<KvDrawPrimitive>()>> makers = {
        [] {
            auto p = std::make_unique<KvPolylinePrimitive>();
            p->SetPen({PS_DASH, {0, 0}, RGB(200, 0, 0)});
            p->SetPoints({{1, 1}, {30, 20}, {5, 25}});
            return p;
        },
        [] {
            auto p = std::make_unique<KvPolygonPrimitive>();
            p->SetBrush(BS_HATCHED, RGB(0, 200, 0), HS_CROSS);
            p->SetPoints({{1, 1}, {30, 20}, {5, 25}});
            return std::unique_ptr<KvDrawPrimitive>(std::move(p));
        },
        [] {
            auto p = std::make_unique<KvFixedLenSegmentPrimitive>();
            p->SetGeometry({10, 10}, 10, KvFixedLenSegmentPrimitive::kVerticalCentred);
            return std::unique_ptr<KvDrawPrimitive>(std::move(p));
        },
        [] {
            auto p = std::make_unique<KvPointTextPrimitive>();
            p->SetText(u"Text");
            p->SetBoxed(true);
            p->SetTransparent(false);
            p->SetX(16, false);
            p->SetY(16, false);
            return std::unique_ptr<KvDrawPrimitive>(std::move(p));
        },
    };
    for (size_t i = 0; i < makers.size(); ++i) {
        TestSurfaceDC device(32, 32);
        // Unusual values, so a primitive that put back fixed defaults instead of the values it
        // found would be caught.
        device.dc.SetTextColor(RGB(1, 2, 3));
        device.dc.SetBkColor(RGB(4, 5, 6));
        device.dc.SetTextAlign(TA_BASELINE);
        auto before = device.State();
        // The temporary primitive is destroyed at the end of this statement. The snapshot includes
        // the count of live GDI objects, so anything the primitive still owned must be gone by the
        // comparison below.
        makers[i]()->Draw(&device.dc, {0, 0, 32, 32});
        EXPECT_EQ(device.State(), before) << "primitive " << i;
        // Without this, a primitive that drew nothing would pass the state check.
        EXPECT_GT(device.CountPainted(), 0) << "primitive " << i;
    }
}
