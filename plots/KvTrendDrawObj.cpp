#include "plots/KvTrendDrawObj.h"

#include "layout/KvMapRect.h"
#include "platform/gdi/CDC.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"
#include "render/KvPolylinePrimitive.h"
#include "trends/KvRegistryOption.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kMaxY = 67108863.0;  // 2^26 - 1: the device's coordinate range is never left
constexpr double kMinY = -67108864.0; // -2^26
constexpr double kInt64Limit = 9.2e18;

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

// The mapping from samples to logical points for one set of ranges: x saturates to the 32-bit
// range, y is clamped to +-2^26; either sets clamped.
struct PointMapper {
    LONG right;
    LONG top;
    LONGLONG endTime;
    double timeFactor;
    double topValue;
    double valueFactor;

    POINT operator()(LONGLONG time, double value, bool& clamped) const {
        const LONGLONG offset = TruncToInt64(TicksBetween(time, endTime) * timeFactor);
        LONGLONG x = static_cast<LONGLONG>(right) - offset;
        POINT p;
        if (x > INT_MAX || x < INT_MIN) {
            clamped = true;
            x = x > INT_MAX ? INT_MAX : INT_MIN;
        }
        p.x = static_cast<LONG>(x);
        const double y = top - (topValue - value) * valueFactor;
        if (y < kMinY || y > kMaxY || std::isnan(y)) {
            clamped = true;
            p.y = static_cast<LONG>(y > kMaxY ? kMaxY : kMinY);
        } else {
            p.y = static_cast<LONG>(y);
        }
        return p;
    }
};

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
    return Map(L, time, value);
}

// x saturates to the 32-bit range; y is clamped to +-2^26.
POINT KvTrendDrawObj::Map(const RECT& L, LONGLONG time, double value) {
    const PointMapper map{L.right, L.top, m_endTime, m_timeFactor, m_topValue, m_valueFactor};
    bool clamped = false;
    const POINT p = map(time, value, clamped);
    m_clamped |= clamped;
    return p;
}

POINT KvTrendDrawObj::SampleToPoint(LONGLONG time, const VARIANT& value) {
    return SampleToPoint(time, NumberOf(value));
}

bool KvTrendDrawObj::ValueAtX(int x, double& value) {
    long long y = 0;
    if (!LineYAtX(x, y))
        return false;
    RECT L;
    GetLogicalRect(L);
    value = m_topValue - (L.top - static_cast<double>(y)) / m_valueFactor;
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
    const LONGLONG x = L.right - TruncToInt64(TicksBetween(time, m_endTime) * m_timeFactor);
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

bool KvTrendDrawObj::ViewColumns(std::vector<LONGLONG>& starts) {
    starts.clear();
    if (m_endTime <= m_startTime)
        return false;
    const int first = PixelAtTime(m_startTime), last = PixelAtTime(m_endTime);
    // A logical range beyond any screen would ask for a column per logical unit: no view then.
    if (last < first || last - first > (1 << 20))
        return false;
    const std::vector<LONG> device = DeviceColumns(first, last);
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

// ---- building -----------------------------------------------------------------------------

void KvTrendDrawObj::ClearPlot() {
    m_markers->Reset();
    m_badDataMarkers->Reset();
    DeletePolylines();
    m_copy = nullptr;
    m_copyCount = 0;
    m_markersDeferred = false;
    m_extendedToNow = false;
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
    Build(reader);
    m_copy = samples;
    m_copyCount = count;
}

template <typename Reader> void KvTrendDrawObj::Build(Reader& reader) {
    const long count = reader.Count();
    // Hidden markers at every sample are placed when they are first shown (PrepareMarkers),
    // from the same samples, so a long trend without markers keeps no second set of points.
    const bool deferMarkers = Reader::kHoldsCopy && markerFrequency == 0 && !m_markers->IsVisible();
    const bool everyMarker = markerFrequency == 0 && !deferMarkers;
    auto& markers = m_markers->GetPoints();
    auto& bad = m_badDataMarkers->GetPoints();
    if (everyMarker)
        markers.reserve(static_cast<size_t>(count));
    m_clamped = false;
    RECT L;
    GetLogicalRect(L);
    KvPolylinePrimitive* line = nullptr; // the current polyline, once it has a point
    std::vector<POINT>* run = nullptr;   // its points
    auto closeLine = [&] {
        if (line == nullptr)
            return;
        if (run->capacity() > run->size() + run->size() / 4)
            line->CompactPoints();
        m_polylines.push_back(line);
        line = nullptr;
        run = nullptr;
    };
    const PointMapper map{L.right, L.top, m_endTime, m_timeFactor, m_topValue, m_valueFactor};
    bool clamped = false;
    bool prevGood = false;
    LONGLONG prevTime = 0;
    double prevValue = 0.0;
    auto takeGood = [&](long i, const tagSampleStruct& s) {
        const LONGLONG time = TimeOf(s);
        const double value = NumberOf(s.value);
        const POINT p = map(time, value, clamped);
        run->push_back(p);
        if (everyMarker)
            markers.push_back(p);
        if (!prevGood && i > 0)
            bad.push_back(p);
        if (m_stepped && i + 1 < count) {
            const tagSampleStruct& next = reader.At(i + 1);
            if (IsGoodSample(next))
                run->push_back(map(TimeOf(next), value, clamped));
        }
        prevGood = true;
        prevTime = time;
        prevValue = value;
    };
    for (long i = 0; i < count; ++i) {
        const tagSampleStruct& s = reader.At(i);
        if (IsGoodSample(s)) {
            if (line != nullptr) {
                takeGood(i, s);
                continue;
            }
            line = NewPolyline();
            run = &line->GetPoints();
            const size_t length = reader.RunLength(i);
            run->reserve(length * (m_stepped ? 2 : 1) + 2);
            if (length == 0) { // a source read as it comes: the run grows sample by sample
                takeGood(i, s);
                continue;
            }
            // The whole run of good samples from the copy, without testing each again.
            const long end = i + static_cast<long>(length);
            for (; i < end; ++i)
                takeGood(i, reader.At(i));
            --i;
            continue;
        }
        const LONGLONG time = TimeOf(s);
        if (prevGood) {
            if (extendToInvalid) {
                const POINT q = map(time, prevValue, clamped);
                bad.push_back(q);
                run->push_back(q);
            } else {
                bad.push_back(map(prevTime, prevValue, clamped));
            }
        }
        prevGood = false;
        prevTime = time;
        closeLine();
    }
    m_clamped |= clamped;
    if (line != nullptr) {
        if (extendToNow)
            m_extendedToNow = ExtendToNow(reader, *run, everyMarker);
        const bool lone = run->size() == 1;
        closeLine();
        if (lone)
            bad.push_back(Map(L, prevTime, prevValue));
    }
    m_markersDeferred = deferMarkers;
    if (markerFrequency > 0)
        PlaceMarkersByFrequency();
    m_timeError = 1.0;
    m_valueError = 1.0;
    Invalidate(true);
}

// Carries the last good value on to the current time, when the data end before it.
template <typename Reader>
bool KvTrendDrawObj::ExtendToNow(Reader& reader, std::vector<POINT>& run, bool everyMarker) {
    bool extended = false;
    tagSampleStruct last{};
    VariantInit(&last.value);
    if (reader.Last(last) && IsGoodSample(last)) {
        FILETIME ft;
        CoFileTimeNow(&ft);
        const LONGLONG now = static_cast<LONGLONG>(
            (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
        if (TimeOf(last) < m_endTime && TimeOf(last) < now) {
            const POINT p = SampleToPoint(now, last.value);
            run.push_back(p);
            if (everyMarker)
                m_markers->GetPoints().push_back(p);
            extended = true;
        }
    }
    VariantClear(&last.value);
    return extended;
}

void KvTrendDrawObj::PrepareMarkers() {
    if (!m_markersDeferred)
        return;
    m_markersDeferred = false;
    RECT L;
    GetLogicalRect(L);
    auto& markers = m_markers->GetPoints();
    markers.reserve(static_cast<size_t>(m_copyCount) + 1);
    const PointMapper map{L.right, L.top, m_endTime, m_timeFactor, m_topValue, m_valueFactor};
    bool clamped = false;
    for (long i = 0; i < m_copyCount; ++i)
        if (IsGoodSample(m_copy[i]))
            markers.push_back(map(TimeOf(m_copy[i]), NumberOf(m_copy[i].value), clamped));
    m_clamped |= clamped;
    if (m_extendedToNow && !m_polylines.empty())
        markers.push_back(m_polylines.back()->GetPoints().back());
}

void KvTrendDrawObj::PlaceMarkersByFrequency() {
    PrepareMarkers();
    auto& markers = m_markers->GetPoints();
    if (markerFrequency <= 0) {
        const size_t stride = m_stepped ? 2 : 1;
        for (KvPolylinePrimitive* line : m_polylines) {
            const auto& pts = line->GetPoints();
            for (size_t i = 0; i < pts.size(); i += stride)
                markers.push_back(pts[i]);
        }
        return;
    }
    RECT L;
    GetLogicalRect(L);
    const long long step = (0LL + L.right - L.left) / (1LL + markerFrequency);
    // More markers than logical units all fall on the left edge: one there paints the same.
    const long long count = step == 0 ? 1 : markerFrequency;
    // With x growing, a search goes on where the last one ended: what lies before one x lies
    // before the next.
    const bool growing = step > 0;
    size_t from = 0;
    size_t start = 0; // in m_polylines[from]
    for (long long k = 1; k <= count; ++k) {
        const int x = static_cast<int>(L.left + k * step);
        for (size_t li = from; li < m_polylines.size(); ++li) {
            const auto& pts = m_polylines[li]->GetPoints();
            const size_t first = growing && li == from ? start : 0;
            auto it = std::find_if(pts.begin() + static_cast<std::ptrdiff_t>(first), pts.end(),
                                   [x](POINT p) { return p.x >= x; });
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
                m = POINT{x, static_cast<LONG>(a.y + static_cast<long long>(it->y - a.y) *
                                                         (x - a.x) / (it->x - a.x))};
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
    if (m_copy == nullptr || (expectedError <= kMaxRemapError && !m_clamped))
        return false;
    const tagSampleStruct* samples = m_copy;
    const long count = m_copyCount;
    BuildPlot(samples, count);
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
    const double error = m_timeError * std::fabs(s / oldFactor) + 1.0;
    m_startTime = start;
    m_endTime = end;
    m_timeFactor = s;
    if (s == oldFactor && PanTo(TicksBetween(start, oldStart) * s))
        return;
    if (RebuildFromCopy(error))
        return;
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
    m_clamped |= clamped;
    m_timeError = error;
    Invalidate(true);
}

// A pan by a whole number of logical units moves every stored point by exactly what the mapping
// moved: the points stay as right as they were, so they are shifted without re-mapping and
// without adding to their error.
bool KvTrendDrawObj::PanTo(double shift) {
    const double units = std::nearbyint(shift);
    if (std::fabs(shift - units) > 1e-6 || std::fabs(units) > kInt64Limit)
        return false;
    if (RebuildFromCopy(m_timeError))
        return true; // a clamped point: build again at the new range
    const auto delta = static_cast<long long>(units);
    bool clamped = false;
    ForEachPoint([&](POINT& p) {
        long long x = p.x + delta;
        if (x > INT_MAX || x < INT_MIN) {
            clamped = true;
            x = x > INT_MAX ? INT_MAX : INT_MIN;
        }
        p.x = static_cast<LONG>(x);
    });
    m_clamped |= clamped;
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
    if (RebuildFromCopy(error))
        return;
    const int bottom = L.bottom;
    bool clamped = false;
    ForEachPoint([&](POINT& p) {
        const double y = ((p.y - bottom) / oldFactor + oldBottom - start) * c + bottom;
        const double limited = std::clamp(y, kMinY, kMaxY);
        clamped |= limited != y;
        p.y = static_cast<LONG>(limited);
    });
    m_clamped |= clamped;
    m_valueError = error;
    Invalidate(true);
}

void KvTrendDrawObj::SetStepped(bool stepped) {
    if (stepped == (m_stepped != FALSE)) {
        Invalidate(true);
        return;
    }
    m_stepped = stepped ? TRUE : FALSE;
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
    Invalidate(true);
}

// ---- appearance ---------------------------------------------------------------------------

void KvTrendDrawObj::SetForeColor(COLORREF color, bool propagate) {
    KvPolylineLayer::SetForeColor(color, propagate);
    m_markers->SetColor(color);
    Invalidate(true);
}

void KvTrendDrawObj::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    DrawMapped(pDC, clip, [&](const RECT& paint, const RECT& L) {
        for (KvPolylinePrimitive* line : m_polylines)
            line->Draw(pDC, paint);
        if (m_markers->IsVisible())
            PrepareMarkers();
        m_markers->DrawMarkers(pDC, paint, L);
        m_badDataMarkers->DrawMarkers(pDC, paint, L);
    });
}
