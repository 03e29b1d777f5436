#include "plots/KvTrendDrawObj.h"

#include "layout/KvMapRect.h"
#include "platform/gdi/CDC.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"
#include "render/KvDeviceUnits.h"
#include "render/KvPolylinePrimitive.h"
#include "trends/KvRegistryOption.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kMaxY = 67108863.0;  // 2^26 - 1: the device's coordinate range is never left
constexpr double kMinY = -67108864.0; // -2^26
constexpr double kInt64Limit = 9.2e18;

// Products of ticks and logical units need more than 64 bits.
__extension__ typedef __int128 Int128;

LONGLONG TimeOf(const tagSampleStruct& s) {
    return static_cast<LONGLONG>(s.time);
}

// The value of a good sample as a double (good samples hold one of these four types).
double NumberOf(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_R4:
        return v.fltVal;
    case VT_R8:
        return v.dblVal;
    default:
        break;
    }
    VARIANT copy{};
    VariantInit(&copy);
    double result = 0.0;
    if (VariantChangeType(&copy, &v, 0, VT_R8) == S_OK)
        result = copy.dblVal;
    VariantClear(&copy);
    return result;
}

// end - start as a double, also when the difference does not fit 64 bits.
double TicksBetween(LONGLONG start, LONGLONG end) {
    LONGLONG d = 0;
    if (__builtin_sub_overflow(end, start, &d))
        return static_cast<double>(end) - static_cast<double>(start);
    return static_cast<double>(d);
}

LONGLONG TruncToInt64(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<LONGLONG>(std::clamp(v, -kInt64Limit, kInt64Limit));
}

// Logical units from a time to the end of the range, rounded down: floor((end - time) * width /
// span) in exact integers, so that a time's unit moves by exactly the units its range moved and
// no rounding depends on where the range starts. The double factor (width / span) gives a guess
// that two multiplications confirm or move by a unit; products beyond 62 bits are divided in 128.
struct UnitsBefore {
    static constexpr LONGLONG kFast = 1LL << 62;
    LONGLONG end;
    LONGLONG width; // with the sign of width / span, over a positive span
    LONGLONG span;
    double factor;

    UnitsBefore(LONGLONG endTime, LONGLONG w, LONGLONG s, double f)
        : end(endTime), width(s < 0 ? -w : w), span(s < 0 ? -s : s), factor(f) {}

    LONGLONG operator()(LONGLONG time) const {
        LONGLONG ticks = 0, n = 0;
        if (span < kFast && !__builtin_sub_overflow(end, time, &ticks) &&
            !__builtin_mul_overflow(ticks, width, &n) && n > -kFast && n < kFast) {
            auto q = static_cast<LONGLONG>(static_cast<double>(ticks) * factor);
            while (q * span > n)
                --q;
            while ((q + 1) * span <= n)
                ++q;
            return q;
        }
        const Int128 wide = (static_cast<Int128>(end) - time) * width;
        Int128 q = wide / span;
        if (wide % span != 0 && wide < 0)
            --q;
        const auto limit = static_cast<Int128>(kInt64Limit);
        return static_cast<LONGLONG>(std::clamp(q, -limit, limit));
    }
};

// The mapping from samples to stored points for one set of ranges: x (less the shift) saturates
// to the 32-bit range, y is clamped to +-2^26; either sets its flag.
struct PointMapper {
    LONG right;
    LONG top;
    UnitsBefore unitsBefore;
    double topValue;
    double valueFactor;
    long long shift;

    POINT operator()(LONGLONG time, double value, bool& clampedX, bool& clampedY) const {
        const LONGLONG offset = unitsBefore(time);
        LONGLONG x = static_cast<LONGLONG>(right) - offset - shift;
        POINT p;
        if (x > INT_MAX || x < INT_MIN) {
            clampedX = true;
            x = x > INT_MAX ? INT_MAX : INT_MIN;
        }
        p.x = static_cast<LONG>(x);
        const double y = top - (topValue - value) * valueFactor;
        if (y < kMinY || y > kMaxY || std::isnan(y)) {
            clampedY = true;
            p.y = static_cast<LONG>(y > kMaxY ? kMaxY : kMinY);
        } else {
            p.y = static_cast<LONG>(y);
        }
        return p;
    }
};

// A shift beyond this is moved into the points, so that the shifted logical rectangle and the
// targets of frequency markers stay well inside the 32-bit range.
constexpr long long kMaxShift = 1LL << 30;

// Samples read from a source, each once: the sample after the current one is read ahead when a
// stepped line needs it, and kept for the next step.
class SourceReader {
public:
    explicit SourceReader(IKvSampleSource* source) : m_source(source) {
        LONG count = 0;
        source->GetCount(&count);
        m_count = count;
        VariantInit(&m_slot[0].value);
        VariantInit(&m_slot[1].value);
    }
    ~SourceReader() {
        VariantClear(&m_slot[0].value);
        VariantClear(&m_slot[1].value);
    }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;
    long Count() const { return m_count; }
    const tagSampleStruct& At(long i) {
        tagSampleStruct& slot = m_slot[i & 1];
        if (m_index[i & 1] != i) {
            VariantClear(&slot.value);
            m_source->GetSample(static_cast<LONG>(i), &slot);
            m_index[i & 1] = i;
        }
        return slot;
    }
    static constexpr bool kHoldsCopy = false;
    // Reading ahead would read samples twice: runs grow as they come.
    size_t RunLength(long) const { return 0; }
    // The last sample, as the source answers for its 1-based position.
    bool Last(tagSampleStruct& out) {
        return m_count > 0 && SUCCEEDED(m_source->GetItem(static_cast<LONG>(m_count), &out));
    }

private:
    IKvSampleSource* m_source;
    long m_count = 0;
    tagSampleStruct m_slot[2] = {};
    long m_index[2] = {-1, -1};
};

class CopyReader {
public:
    CopyReader(const tagSampleStruct* samples, long count) : m_samples(samples), m_count(count) {}
    static constexpr bool kHoldsCopy = true;
    long Count() const { return m_count; }
    const tagSampleStruct& At(long i) const { return m_samples[i]; }
    // Number of good samples from i on, so that a polyline takes its points in one allocation.
    size_t RunLength(long i) const {
        long j = i;
        while (j < m_count && KvTrendDrawObj::IsGoodSample(m_samples[j]))
            ++j;
        return static_cast<size_t>(j - i);
    }
    bool Last(tagSampleStruct& out) const {
        if (m_count <= 0)
            return false;
        out = m_samples[m_count - 1];
        VariantInit(&out.value);
        return VariantCopy(&out.value, &m_samples[m_count - 1].value) == S_OK;
    }

private:
    const tagSampleStruct* m_samples;
    long m_count;
};

} // namespace

KvTrendDrawObj::KvTrendDrawObj()
    : m_markers(new KvTrendMarkers), m_badDataMarkers(new KvTrendMarkers) {
    extendToInvalid =
        KvRegistryOption::Read(KvRegistryOption::kSamplingKey, KvRegistryOption::kExtrapolateValue);
}

KvTrendDrawObj::~KvTrendDrawObj() {
    ClearPlot();
    m_markers->ExternalRelease();
    m_badDataMarkers->ExternalRelease();
}

// ---- mapping ------------------------------------------------------------------------------

POINT KvTrendDrawObj::SampleToPoint(LONGLONG time, double value) {
    RECT L;
    GetLogicalRect(L);
    const PointMapper map{
        L.right,    L.top,         UnitsBefore(m_endTime, m_timeWidth, m_timeSpan, m_timeFactor),
        m_topValue, m_valueFactor, 0};
    bool clampedX = false, clampedY = false;
    return map(time, value, clampedX, clampedY);
}

POINT KvTrendDrawObj::MapStored(LONGLONG time, double value) {
    RECT L;
    GetLogicalRect(L);
    const PointMapper map{
        L.right,    L.top,         UnitsBefore(m_endTime, m_timeWidth, m_timeSpan, m_timeFactor),
        m_topValue, m_valueFactor, m_xShift};
    return map(time, value, m_clampedX, m_clampedY);
}

POINT KvTrendDrawObj::SampleToPoint(LONGLONG time, const VARIANT& value) {
    return SampleToPoint(time, NumberOf(value));
}

bool KvTrendDrawObj::ValueAtX(int x, double& value) {
    long long y = 0;
    if (!StoredLineYAtX(static_cast<long long>(x) - m_xShift, y))
        return false;
    RECT L;
    GetLogicalRect(L);
    value = m_topValue - (L.top - static_cast<double>(y)) / m_valueFactor;
    return true;
}

// The first polyline that spans x, between its points; in ordered points found by halving.
bool KvTrendDrawObj::StoredLineYAtX(long long x, long long& y) {
    if (x < INT_MIN || x > INT_MAX)
        return false;
    if (!IsOrderedAlongX())
        return LineYAtX(static_cast<int>(x), y);
    const auto line =
        std::partition_point(m_polylines.begin(), m_polylines.end(),
                             [x](KvPolylinePrimitive* l) { return l->GetPoints().back().x < x; });
    if (line == m_polylines.end() || (*line)->GetPoints().front().x > x)
        return false;
    const auto& pts = (*line)->GetPoints();
    const auto at = std::partition_point(pts.begin(), pts.end(), [x](POINT p) { return p.x < x; });
    y = at->y;
    if (at->x != x && at != pts.begin()) {
        const POINT a = *(at - 1);
        y = a.y + (x - a.x) * (0LL + at->y - a.y) / (0LL + at->x - a.x);
    }
    return true;
}

bool KvTrendDrawObj::ValueForTime(LONGLONG time, double& value) {
    return ValueAtX(PixelAtTime(time), value);
}

LONGLONG KvTrendDrawObj::TimeAtPixel(int x) {
    RECT L;
    GetLogicalRect(L);
    return m_endTime - TruncToInt64(static_cast<double>(L.right - x) / m_timeFactor);
}

double KvTrendDrawObj::ValueAtPixel(int y) {
    RECT L;
    GetLogicalRect(L);
    return m_topValue - (L.top - static_cast<double>(y)) / m_valueFactor;
}

int KvTrendDrawObj::PixelAtTime(LONGLONG time) {
    RECT L;
    GetLogicalRect(L);
    const LONGLONG x =
        L.right - UnitsBefore(m_endTime, m_timeWidth, m_timeSpan, m_timeFactor)(time);
    return static_cast<int>(std::clamp<LONGLONG>(x, INT_MIN, INT_MAX));
}

// ---- view ---------------------------------------------------------------------------------

LONGLONG KvTrendDrawObj::FirstTimeAtPixel(int x) {
    LONGLONG lo = m_startTime, hi = m_endTime; // PixelAtTime(hi) >= x
    while (lo < hi) {
        const LONGLONG mid = lo + (hi - lo) / 2;
        if (PixelAtTime(mid) >= x)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Mapped the way Draw maps the plot (DrawMapped), on a device of the screen's own.
std::vector<LONG> KvTrendDrawObj::DeviceColumns(int first, int last) {
    RECT client;
    GetClientRect(client);
    client.right -= 1;
    client.bottom -= 1;
    CDC dc;
    if (client.right <= client.left || client.bottom <= client.top ||
        !dc.CreateCompatibleDC(nullptr))
        return {};
    RECT L;
    GetLogicalRect(L);
    std::vector<POINT> points(static_cast<size_t>(last - first) + 1);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = POINT{static_cast<LONG>(first + static_cast<int>(i)), L.top};
    {
        KvMapRect mapping(&dc, client, L, false, MM_ANISOTROPIC, GetOrigin(), true);
        dc.LPtoDP(points.data(), static_cast<int>(points.size()));
    }
    std::vector<LONG> columns(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        columns[i] = points[i].x;
    return columns;
}

bool KvTrendDrawObj::ViewColumns(std::vector<LONGLONG>& starts, bool everyX) {
    starts.clear();
    if (m_endTime <= m_startTime)
        return false;
    const int first = PixelAtTime(m_startTime), last = PixelAtTime(m_endTime);
    // A logical range beyond any screen would ask for a column per logical unit: no view then.
    if (last < first || last - first > (1 << 20))
        return false;
    const std::vector<LONG> device = everyX ? std::vector<LONG>{} : DeviceColumns(first, last);
    starts.push_back(m_startTime);
    for (int x = first + 1; x <= last; ++x) {
        const size_t i = static_cast<size_t>(x - first);
        if (!device.empty() && device[i] == device[i - 1])
            continue;
        const LONGLONG start = FirstTimeAtPixel(x);
        if (start > starts.back()) // a logical x that no time reaches starts no column
            starts.push_back(start);
    }
    return true;
}

// ---- parts ----------------------------------------------------------------------------------

KvTrendMarkers* KvTrendDrawObj::GetMarkers() {
    NormalizeShift();
    return m_markers;
}

KvTrendMarkers* KvTrendDrawObj::GetBadDataMarkers() {
    NormalizeShift();
    return m_badDataMarkers;
}

const std::vector<KvPolylinePrimitive*>& KvTrendDrawObj::GetPolylines() {
    NormalizeShift();
    return m_polylines;
}

void KvTrendDrawObj::NormalizeShift() {
    if (m_xShift == 0)
        return;
    const long long shift = m_xShift;
    m_xShift = 0;
    bool clamped = false;
    ForEachPoint([&](POINT& p) {
        long long x = p.x + shift;
        if (x > INT_MAX || x < INT_MIN) {
            clamped = true;
            x = x > INT_MAX ? INT_MAX : INT_MIN;
        }
        p.x = static_cast<LONG>(x);
    });
    m_clampedX |= clamped;
}

// ---- building -----------------------------------------------------------------------------

void KvTrendDrawObj::ClearPlot() {
    m_markers->Reset();
    m_badDataMarkers->Reset();
    DeletePolylines();
    m_copy = nullptr;
    m_copyCount = 0;
    // Markers on the line's points are placed again when the same data are built anew.
    if (m_markerMode != MarkerMode::OnPoints)
        m_markerMode = MarkerMode::Fixed;
    m_markedLines = 0;
    m_markedPoints = 0;
    m_everyNowMarker = static_cast<size_t>(-1);
    m_extendedToNow = false;
    m_markersOrdered = true;
    m_cont = Continuation{};
    m_xShift = 0;
    Invalidate(true);
}

void KvTrendDrawObj::BuildPlot(IKvSampleSource* source) {
    ClearPlot();
    if (source == nullptr)
        return;
    SourceReader reader(source);
    if (reader.Count() <= 0)
        return;
    Build(reader);
}

void KvTrendDrawObj::BuildPlot(const tagSampleStruct* samples, long count) {
    ClearPlot();
    if (samples == nullptr || count <= 0)
        return;
    CopyReader reader(samples, count);
    m_copy = samples;
    m_copyCount = count;
    Build(reader);
}

void KvTrendDrawObj::RebuildPlot() {
    if (m_copy != nullptr)
        RebuildPlot(m_copy, m_copyCount);
}

void KvTrendDrawObj::RebuildPlot(const tagSampleStruct* samples, long count) {
    // Hidden ones are not kept (a host that shows no markers keeps no marker points).
    const bool onPoints =
        m_markerMode == MarkerMode::OnPoints && markerFrequency < 0 && m_markers->IsVisible();
    BuildPlot(samples, count);
    if (onPoints)
        PlaceMarkersByFrequency();
}

void KvTrendDrawObj::ExtendToNowAgain() {
    if (m_copy == nullptr || !extendToNow || !m_cont.lineOpen)
        return;
    CopyReader reader(m_copy, m_copyCount);
    Unfinish();
    Finish(reader);
    Invalidate(true);
}

void KvTrendDrawObj::AppendPlot(const tagSampleStruct* samples, long count) {
    const long from = m_copyCount;
    if (m_copy == nullptr || samples == nullptr || count < from) {
        RebuildPlot(samples, count);
        return;
    }
    m_copy = samples;
    m_copyCount = count;
    if (count == from)
        return;
    CopyReader reader(samples, count);
    Unfinish();
    // A line built to its length grows by half at its first append, so that it is copied again
    // only after as many samples more, not at the next few appends.
    if (m_cont.lineOpen) {
        std::vector<POINT>& run = m_polylines.back()->GetPoints();
        const size_t wanted = run.size() + static_cast<size_t>(count - from) * 2 + 2;
        if (run.capacity() < wanted)
            run.reserve(std::max(wanted, run.size() + run.size() / 2));
    }
    Consume(reader, from);
    Finish(reader);
    if (m_markerMode == MarkerMode::OnPoints)
        MarkNewPoints();
    Invalidate(true);
}

template <typename Reader> void KvTrendDrawObj::Build(Reader& reader) {
    // Hidden markers at every sample are placed when they are first shown (PrepareMarkers),
    // from the same samples, so a long trend without markers keeps no second set of points.
    const bool deferMarkers = Reader::kHoldsCopy && markerFrequency == 0 && !m_markers->IsVisible();
    if (markerFrequency == 0)
        m_markerMode = deferMarkers ? MarkerMode::Deferred : MarkerMode::Every;
    else
        m_markerMode = markerFrequency > 0 ? MarkerMode::ByFrequency : MarkerMode::Fixed;
    if (m_markerMode == MarkerMode::Every)
        m_markers->GetPoints().reserve(static_cast<size_t>(reader.Count()));
    m_clampedX = false;
    m_clampedY = false;
    Consume(reader, 0);
    Finish(reader);
    if (m_cont.lineOpen) {
        KvPolylinePrimitive* line = m_polylines.back();
        if (line->GetPoints().capacity() > line->GetPoints().size() * 5 / 4 + 2)
            line->CompactPoints();
    }
    m_timeError = 1.0;
    m_valueError = 1.0;
    Invalidate(true);
}

template <typename Reader> void KvTrendDrawObj::Consume(Reader& reader, long from) {
    const long count = reader.Count();
    const bool everyMarker = m_markerMode == MarkerMode::Every;
    auto& markers = m_markers->GetPoints();
    auto& bad = m_badDataMarkers->GetPoints();
    RECT L;
    GetLogicalRect(L);
    const PointMapper map{
        L.right,    L.top,         UnitsBefore(m_endTime, m_timeWidth, m_timeSpan, m_timeFactor),
        m_topValue, m_valueFactor, m_xShift};
    bool clampedX = false, clampedY = false;
    Continuation c = m_cont;
    std::vector<POINT>* run = c.lineOpen ? &m_polylines.back()->GetPoints() : nullptr;
    auto closeLine = [&] {
        if (run == nullptr)
            return;
        if (run->capacity() > run->size() + run->size() / 4)
            m_polylines.back()->CompactPoints();
        run = nullptr;
    };
    LONGLONG lastTime = from > 0 ? TimeOf(reader.At(from - 1)) : TimeOf(reader.At(0));
    auto takeGood = [&](long i, const tagSampleStruct& s) {
        const LONGLONG time = TimeOf(s);
        const double value = NumberOf(s.value);
        const POINT p = map(time, value, clampedX, clampedY);
        run->push_back(p);
        if (everyMarker)
            markers.push_back(p);
        if (!c.prevGood && i > 0)
            bad.push_back(p);
        if (m_stepped && i + 1 < count) {
            const tagSampleStruct& next = reader.At(i + 1);
            if (IsGoodSample(next))
                run->push_back(map(TimeOf(next), value, clampedX, clampedY));
        }
        c.prevGood = true;
        c.prevTime = time;
        c.prevValue = value;
    };
    // The step to the first new sample, which the last one could not take while it was last.
    if (run != nullptr && m_stepped && from < count && IsGoodSample(reader.At(from)))
        run->push_back(map(TimeOf(reader.At(from)), c.prevValue, clampedX, clampedY));
    for (long i = from; i < count; ++i) {
        const tagSampleStruct& s = reader.At(i);
        c.ordered = c.ordered && TimeOf(s) >= lastTime;
        lastTime = TimeOf(s);
        if (IsGoodSample(s)) {
            if (run != nullptr) {
                takeGood(i, s);
                continue;
            }
            KvPolylinePrimitive* line = NewPolyline();
            m_polylines.push_back(line);
            run = &line->GetPoints();
            const size_t length = reader.RunLength(i);
            run->reserve(length * (m_stepped ? 2 : 1) + 2);
            if (length == 0) { // a source read as it comes: the run grows sample by sample
                takeGood(i, s);
                continue;
            }
            // The whole run of good samples from the copy, without testing each again.
            const long end = i + static_cast<long>(length);
            for (; i < end; ++i) {
                const tagSampleStruct& g = reader.At(i);
                c.ordered = c.ordered && TimeOf(g) >= lastTime;
                lastTime = TimeOf(g);
                takeGood(i, g);
            }
            --i;
            continue;
        }
        const LONGLONG time = TimeOf(s);
        if (c.prevGood) {
            if (extendToInvalid) {
                const POINT q = map(time, c.prevValue, clampedX, clampedY);
                bad.push_back(q);
                run->push_back(q);
            } else {
                bad.push_back(map(c.prevTime, c.prevValue, clampedX, clampedY));
            }
        }
        c.prevGood = false;
        c.prevTime = time;
        closeLine();
    }
    c.lineOpen = run != nullptr;
    m_cont = c;
    m_clampedX |= clampedX;
    m_clampedY |= clampedY;
}

template <typename Reader> void KvTrendDrawObj::Finish(Reader& reader) {
    if (m_cont.lineOpen) {
        std::vector<POINT>& run = m_polylines.back()->GetPoints();
        if (extendToNow)
            m_extendedToNow = ExtendToNow(reader, run);
        if (run.size() == 1) {
            m_badDataMarkers->GetPoints().push_back(MapStored(m_cont.prevTime, m_cont.prevValue));
            m_cont.loneMarker = true;
        }
    }
    if (m_markerMode == MarkerMode::ByFrequency)
        PlaceMarkersByFrequency();
}

void KvTrendDrawObj::Unfinish() {
    if (m_markerMode == MarkerMode::ByFrequency)
        m_markers->GetPoints().clear();
    if (m_extendedToNow) {
        std::vector<POINT>& run = m_polylines.back()->GetPoints();
        const size_t stride = m_stepped ? 2 : 1;
        const bool marked =
            m_markerMode == MarkerMode::Every ||
            (m_markerMode == MarkerMode::OnPoints && (run.size() - 1) % stride == 0);
        run.pop_back();
        auto& markers = m_markers->GetPoints();
        if (marked)
            markers.pop_back();
        if (m_markerMode == MarkerMode::OnPoints) {
            m_markedPoints = run.size();
            if (m_everyNowMarker < markers.size())
                markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(m_everyNowMarker));
        }
        m_everyNowMarker = static_cast<size_t>(-1);
        m_extendedToNow = false;
    }
    if (m_cont.loneMarker) {
        m_badDataMarkers->GetPoints().pop_back();
        m_cont.loneMarker = false;
    }
}

// Carries the last good value on to the current time, when the data end before it.
template <typename Reader>
bool KvTrendDrawObj::ExtendToNow(Reader& reader, std::vector<POINT>& run) {
    bool extended = false;
    tagSampleStruct last{};
    VariantInit(&last.value);
    if (reader.Last(last) && IsGoodSample(last)) {
        FILETIME ft;
        CoFileTimeNow(&ft);
        const LONGLONG now = static_cast<LONGLONG>(
            (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
        if (TimeOf(last) < m_endTime && TimeOf(last) < now) {
            const POINT p = MapStored(now, NumberOf(last.value));
            run.push_back(p);
            if (m_markerMode == MarkerMode::Every)
                m_markers->GetPoints().push_back(p);
            extended = true;
        }
    }
    VariantClear(&last.value);
    return extended;
}

void KvTrendDrawObj::PrepareMarkers() {
    if (m_markerMode != MarkerMode::Deferred)
        return;
    m_markerMode = MarkerMode::Every;
    RECT L;
    GetLogicalRect(L);
    auto& markers = m_markers->GetPoints();
    markers.reserve(static_cast<size_t>(m_copyCount) + 1);
    const PointMapper map{
        L.right,    L.top,         UnitsBefore(m_endTime, m_timeWidth, m_timeSpan, m_timeFactor),
        m_topValue, m_valueFactor, m_xShift};
    bool clampedX = false, clampedY = false;
    for (long i = 0; i < m_copyCount; ++i)
        if (IsGoodSample(m_copy[i]))
            markers.push_back(
                map(TimeOf(m_copy[i]), NumberOf(m_copy[i].value), clampedX, clampedY));
    m_clampedX |= clampedX;
    m_clampedY |= clampedY;
    if (m_extendedToNow && !m_polylines.empty())
        markers.push_back(m_polylines.back()->GetPoints().back());
}

void KvTrendDrawObj::MarkNewPoints() {
    const size_t stride = m_stepped ? 2 : 1;
    auto& markers = m_markers->GetPoints();
    for (size_t li = m_markedLines > 0 ? m_markedLines - 1 : 0; li < m_polylines.size(); ++li) {
        const auto& pts = m_polylines[li]->GetPoints();
        size_t first = li + 1 == m_markedLines ? m_markedPoints : 0;
        first = (first + stride - 1) / stride * stride; // the samples' points, not step corners
        for (size_t i = first; i < pts.size(); i += stride)
            markers.push_back(pts[i]);
    }
    m_markedLines = m_polylines.size();
    m_markedPoints = m_polylines.empty() ? 0 : m_polylines.back()->GetPoints().size();
}

void KvTrendDrawObj::PlaceMarkersByFrequency() {
    PrepareMarkers();
    auto& markers = m_markers->GetPoints();
    if (markerFrequency <= 0) {
        // Points added to markers already held run along x a second time.
        m_markersOrdered = m_markersOrdered && markers.empty();
        m_everyNowMarker = m_markerMode == MarkerMode::Every && m_extendedToNow && !markers.empty()
                               ? markers.size() - 1
                               : static_cast<size_t>(-1);
        m_markerMode = MarkerMode::OnPoints;
        m_markedLines = 0;
        m_markedPoints = 0;
        MarkNewPoints();
        return;
    }
    m_markersOrdered = m_markersOrdered && markers.empty();
    m_markerMode = MarkerMode::ByFrequency;
    RECT L;
    GetLogicalRect(L);
    const long long step = (0LL + L.right - L.left) / (1LL + markerFrequency);
    // More markers than logical units all fall on the left edge: one there paints the same.
    const long long count = step == 0 ? 1 : markerFrequency;
    // With x growing, a search goes on where the last one ended: what lies before one x lies
    // before the next.
    const bool growing = step > 0;
    // Points that run along x are found by halving, so that a long plot places its markers in
    // time that does not grow with its length.
    const bool ordered = IsOrderedAlongX();
    size_t from = 0;
    size_t start = 0; // in m_polylines[from]
    for (long long k = 1; k <= count; ++k) {
        const long long x = L.left + k * step - m_xShift; // in stored coordinates
        size_t li = from;
        if (ordered && growing)
            li = static_cast<size_t>(
                std::partition_point(
                    m_polylines.begin() + static_cast<std::ptrdiff_t>(from), m_polylines.end(),
                    [x](KvPolylinePrimitive* l) { return l->GetPoints().back().x < x; }) -
                m_polylines.begin());
        for (; li < m_polylines.size(); ++li) {
            const auto& pts = m_polylines[li]->GetPoints();
            const size_t first = growing && li == from ? start : 0;
            const auto begin = pts.begin() + static_cast<std::ptrdiff_t>(first);
            auto it = ordered
                          ? std::partition_point(begin, pts.end(), [x](POINT p) { return p.x < x; })
                          : std::find_if(begin, pts.end(), [x](POINT p) { return p.x >= x; });
            if (it == pts.end()) {
                if (growing && li == from) { // the whole polyline lies before x, and every later x
                    ++from;
                    start = 0;
                }
                continue;
            }
            if (it->x != x && it == pts.begin())
                break; // a gap in the data at x
            POINT m = *it;
            if (it->x != x) {
                const POINT a = *(it - 1);
                m = POINT{static_cast<LONG>(x),
                          static_cast<LONG>(a.y + static_cast<long long>(it->y - a.y) * (x - a.x) /
                                                      (it->x - a.x))};
            }
            markers.push_back(m);
            from = li;
            start = static_cast<size_t>(it - pts.begin());
            break;
        }
    }
}

// ---- ranges -------------------------------------------------------------------------------

template <typename F> void KvTrendDrawObj::ForEachPoint(F&& f) {
    for (KvPolylinePrimitive* line : m_polylines)
        for (POINT& p : line->GetPoints())
            f(p);
    for (POINT& p : m_markers->GetPoints())
        f(p);
    for (POINT& p : m_badDataMarkers->GetPoints())
        f(p);
}

// Stored points are integers, truncated in the mapping they were computed for. Re-mapping them
// carries that rounding into the new mapping, magnified when the new range is narrower, and a
// clamped point has lost its position altogether. With the samples at hand, a change that would
// leave points further off than this builds the plot again instead.
constexpr double kMaxRemapError = 4.0; // logical units: under half a pixel of an 800-pixel plot

bool KvTrendDrawObj::RebuildFromCopy(double expectedError) {
    if (m_copy == nullptr || expectedError <= kMaxRemapError)
        return false;
    const tagSampleStruct* samples = m_copy;
    const long count = m_copyCount;
    RebuildPlot(samples, count);
    return true;
}

void KvTrendDrawObj::SetTimeRange(LONGLONG start, LONGLONG end) {
    if (end == start)
        return;
    if (start == m_startTime && end == m_endTime) {
        Invalidate(true); // the same range: the stored points are already right
        return;
    }
    RECT L;
    GetLogicalRect(L);
    const double s = static_cast<double>(L.right - L.left) / static_cast<double>(end - start);
    const LONGLONG oldStart = m_startTime;
    const double oldFactor = m_timeFactor;
    const LONGLONG oldWidth = m_timeWidth, oldSpan = m_timeSpan;
    const double error = m_timeError * std::fabs(s / oldFactor) + 1.0;
    m_startTime = start;
    m_endTime = end;
    m_timeFactor = s;
    m_timeWidth = L.right - L.left;
    m_timeSpan = end - start;
    if (m_timeWidth == oldWidth && m_timeSpan == oldSpan && PanTo(oldStart, start))
        return;
    // A saturated point has lost its place: with the samples at hand the plot is built again.
    if (RebuildFromCopy(m_clampedX ? kMaxRemapError * 2 : error))
        return;
    NormalizeShift();
    const int left = L.left;
    const double shift = TicksBetween(start, oldStart); // old start - new start
    bool clamped = false;
    ForEachPoint([&](POINT& p) {
        const LONGLONG ticks = TruncToInt64((p.x - left) / oldFactor);
        const double x = (shift + static_cast<double>(ticks)) * s + left;
        const double limited =
            std::clamp(x, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
        clamped |= limited != x;
        p.x = static_cast<LONG>(limited);
    });
    m_clampedX |= clamped;
    m_timeError = error;
    Invalidate(true);
}

// A pan by a whole number of logical units moves every stored point by exactly what the mapping
// moved: no point changes, the shift the drawing applies grows instead, and the points stay as
// right as they were. A pan within a millionth of a unit of a whole one (a followed window with
// no short whole step) is taken as the whole one: re-mapping every point would be further off.
bool KvTrendDrawObj::PanTo(LONGLONG oldStart, LONGLONG start) {
    Int128 moved = (static_cast<Int128>(oldStart) - start) * m_timeWidth;
    Int128 span = m_timeSpan;
    if (span < 0) {
        moved = -moved;
        span = -span;
    }
    Int128 units = moved / span; // toward zero, then to the nearest
    const Int128 rest = moved - units * span;
    if (2 * rest > span)
        ++units;
    else if (2 * rest < -span)
        --units;
    const Int128 off = moved - units * span;
    if ((off < 0 ? -off : off) * 1000000 > span)
        return false;
    if (units > static_cast<Int128>(kInt64Limit) || units < -static_cast<Int128>(kInt64Limit))
        return false;
    if (RebuildFromCopy(m_clampedX ? kMaxRemapError * 2 : m_timeError))
        return true; // a saturated point: build again at the new range
    const auto delta = static_cast<long long>(units);
    if (std::llabs(delta) > kMaxShift) {
        NormalizeShift();
        bool clamped = false;
        ForEachPoint([&](POINT& p) {
            long long x = p.x + delta;
            if (x > INT_MAX || x < INT_MIN) {
                clamped = true;
                x = x > INT_MAX ? INT_MAX : INT_MIN;
            }
            p.x = static_cast<LONG>(x);
        });
        m_clampedX |= clamped;
    } else {
        m_xShift += delta;
        if (std::llabs(m_xShift) > kMaxShift)
            NormalizeShift();
    }
    Invalidate(true);
    return true;
}

void KvTrendDrawObj::SetValueRange(double start, double stop) {
    if (std::isnan(start) || std::isnan(stop) || start == stop)
        return;
    if (start == m_bottomValue && stop == m_topValue) {
        Invalidate(true); // the same range: the stored points are already right
        return;
    }
    RECT L;
    GetLogicalRect(L);
    const double c = static_cast<double>(L.top - L.bottom) / (stop - start);
    const double oldBottom = m_bottomValue;
    const double oldFactor = m_valueFactor;
    const double error = m_valueError * std::fabs(c / oldFactor) + 1.0;
    m_bottomValue = start;
    m_topValue = stop;
    m_valueFactor = c;
    if (RebuildFromCopy(m_clampedY ? kMaxRemapError * 2 : error))
        return;
    const int bottom = L.bottom;
    bool clamped = false;
    ForEachPoint([&](POINT& p) {
        const double y = ((p.y - bottom) / oldFactor + oldBottom - start) * c + bottom;
        const double limited = std::clamp(y, kMinY, kMaxY);
        clamped |= limited != y;
        p.y = static_cast<LONG>(limited);
    });
    m_clampedY |= clamped;
    m_valueError = error;
    Invalidate(true);
}

// The point carried on to now is no sample: it stays the line's last point, outside the steps.
void KvTrendDrawObj::SetStepped(bool stepped) {
    if (stepped == (m_stepped != FALSE)) {
        Invalidate(true);
        return;
    }
    m_stepped = stepped ? TRUE : FALSE;
    POINT now{};
    if (m_extendedToNow) {
        now = m_polylines.back()->GetPoints().back();
        m_polylines.back()->GetPoints().pop_back();
    }
    for (KvPolylinePrimitive* line : m_polylines) {
        auto& pts = line->GetPoints();
        std::vector<POINT> out;
        if (stepped) {
            out.reserve(pts.empty() ? 0 : 2 * pts.size() - 1);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                out.push_back(pts[i]);
                out.push_back(POINT{pts[i + 1].x, pts[i].y});
            }
            if (!pts.empty())
                out.push_back(pts.back());
        } else {
            out.reserve(pts.size() / 2 + 1);
            for (size_t i = 0; i < pts.size(); i += 2)
                out.push_back(pts[i]);
        }
        pts.swap(out);
    }
    if (m_extendedToNow)
        m_polylines.back()->GetPoints().push_back(now);
    if (m_markerMode == MarkerMode::OnPoints) { // the markers stay; points added later join them
        m_markedLines = m_polylines.size();
        m_markedPoints = m_polylines.empty() ? 0 : m_polylines.back()->GetPoints().size();
    }
    Invalidate(true);
}

// ---- appearance ---------------------------------------------------------------------------

void KvTrendDrawObj::SetForeColor(COLORREF color, bool propagate) {
    KvPolylineLayer::SetForeColor(color, propagate);
    m_markers->SetColor(color);
    Invalidate(true);
}

// Drawn in stored coordinates: the logical rectangle moves by the shift instead of every point.
void KvTrendDrawObj::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    DrawMapped(
        pDC, clip,
        [&](const RECT& paint, const RECT& L) {
            DrawLines(pDC, paint, L);
            if (m_markers->IsVisible())
                PrepareMarkers();
            DrawOrderedMarkers(m_markers, pDC, paint, L);
            DrawOrderedMarkers(m_badDataMarkers, pDC, paint, L);
        },
        static_cast<LONG>(m_xShift));
}

namespace {

// The index range of points whose x lies within [from, to], widened by one point on each side
// (the segments that cross the edges); false when no segment reaches into it.
bool SpanAlongX(const std::vector<POINT>& pts, long long from, long long to, size_t& first,
                size_t& last) {
    if (pts.empty() || pts.back().x < from || pts.front().x > to)
        return false;
    const auto lo =
        std::partition_point(pts.begin(), pts.end(), [from](POINT p) { return p.x < from; });
    const auto hi = std::partition_point(lo, pts.end(), [to](POINT p) { return p.x <= to; });
    first = static_cast<size_t>(lo - pts.begin());
    last = static_cast<size_t>(hi - pts.begin());
    first = first > 0 ? first - 1 : 0;
    last = std::min(last, pts.size() - 1);
    return true;
}

} // namespace

// Lines and points far outside the plot paint nothing: along an ordered plot only those that
// reach into it (with a margin for the pen and a pixel) are handed to the device. Printing
// draws everything.
void KvTrendDrawObj::DrawLines(CDC* pDC, const RECT& paint, const RECT& L) {
    if (!IsOrderedAlongX() || pDC->IsPrinting()) {
        for (KvPolylinePrimitive* line : m_polylines)
            line->Draw(pDC, paint);
        return;
    }
    // The device draws no pen wider than 4096 pixels; a host's wider width must not overflow.
    const long long margin =
        std::llabs(KvDeviceUnits::PixelsToLogicalX(pDC, std::clamp(GetLineWidth(), 1, 4096) + 3));
    const long long from = std::min(L.left, L.right) - margin;
    const long long to = std::max(L.left, L.right) + margin;
    auto line = std::partition_point(
        m_polylines.begin(), m_polylines.end(),
        [from](KvPolylinePrimitive* l) { return l->GetPoints().back().x < from; });
    for (; line != m_polylines.end() && (*line)->GetPoints().front().x <= to; ++line) {
        size_t first = 0, last = 0;
        if (SpanAlongX((*line)->GetPoints(), from, to, first, last))
            (*line)->DrawRange(pDC, paint, first, last);
    }
}

void KvTrendDrawObj::DrawOrderedMarkers(KvTrendMarkers* markers, CDC* pDC, const RECT& paint,
                                        const RECT& L) {
    const auto& pts = markers->GetPoints();
    const bool ordered = IsOrderedAlongX() && (markers != m_markers || m_markersOrdered);
    if (!ordered || pts.empty() || !markers->IsVisible()) {
        markers->DrawMarkers(pDC, paint, L);
        return;
    }
    const long long reach = std::llabs(markers->ReachX(pDC));
    size_t first = 0, last = 0;
    if (SpanAlongX(pts, std::min(L.left, L.right) - reach, std::max(L.left, L.right) + reach, first,
                   last))
        markers->DrawMarkerRange(pDC, paint, L, first, last);
    else
        markers->DrawMarkerRange(pDC, paint, L, 1, 0); // none: the undrawn state as for all
}
