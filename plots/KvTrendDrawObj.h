// The time plot of one trend: its samples turned into polylines (one per unbroken run of good
// samples), markers and bad-data markers, in the logical coordinates of the plot area. Time runs
// along logical x and values along logical y. Once built, the points are re-mapped in place when
// the time or value range changes; ValueAtX answers the reverse question for scooter bubbles.
// Samples added at the end of the copy continue the plot (AppendPlot) as if it had been built from
// all of them at once. A pan by whole logical units moves no point: the stored x are offset from
// the true ones by a shift that the drawing's mapping applies, so scrolling a long live trend
// costs nothing per point; the points drawn are those that can show.
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "plots/KvPolylineLayer.h"
#include "plotvia/IKvSampleSource.h"

#include <cmath>
#include <vector>

class KvPolylinePrimitive;
class KvTrend;
class KvTrendMarkers;

class KvTrendDrawObj : public KvPolylineLayer {
public:
    // ---- construction -------------------------------------------------------------------
    KvTrendDrawObj();
    ~KvTrendDrawObj() override; // ClearPlot, then releases both marker objects

    void SetTrend(KvTrend* trend) { m_trend = trend; }
    KvTrend* GetTrend() const { return m_trend; }

    // ---- building -------------------------------------------------------------------------
    // Reads the source's samples once and builds the polylines and markers.
    void BuildPlot(IKvSampleSource* source);
    // The same from a copy of the source's samples (the trend's own), without calling the source;
    // the copy must outlive the plot or the next BuildPlot/ClearPlot. The copy also lets a later
    // narrowing of the range rebuild at full resolution instead of stretching stored points.
    void BuildPlot(const tagSampleStruct* samples, long count);
    // The copy now holds count samples (it may have moved), the first ones those the plot was
    // built from: the plot goes on with the others, as if it had been built from all of them.
    // A plot built from a source, or without a copy, is built again.
    void AppendPlot(const tagSampleStruct* samples, long count);
    long GetBuiltCount() const { return m_copy != nullptr ? m_copyCount : 0; }
    // Builds again from the copy at the current ranges (points exact, not re-mapped); nothing
    // without a copy.
    void RebuildPlot();
    // Builds again from samples that show the same data anew (a view read again): unlike
    // BuildPlot, markers shown on the line's points by a frequency below 0 are placed again.
    void RebuildPlot(const tagSampleStruct* samples, long count);
    // The line carried on to now (extendToNow) takes the current time again, as a clock moves
    // on between samples.
    void ExtendToNowAgain();
    void ClearPlot();
    void PlaceMarkersByFrequency();
    // Places the markers of every sample that a build left for later because they were hidden.
    void PrepareMarkers();

    // ---- ranges (re-map stored points in place) --------------------------------------------
    void SetTimeRange(LONGLONG start, LONGLONG end);
    void SetValueRange(double start, double stop);
    void SetStepped(bool stepped);
    bool GetStepped() const { return m_stepped; }

    // ---- settings written directly by the trend -------------------------------------------
    int markerFrequency = 0;
    BOOL extendToNow = FALSE;
    bool extendToInvalid = false;

    // ---- mapping ----------------------------------------------------------------------------
    POINT SampleToPoint(LONGLONG time, const VARIANT& value);
    POINT SampleToPoint(LONGLONG time, double value);
    bool ValueAtX(int x, double& value);
    bool ValueForTime(LONGLONG time, double& value);
    // The mapping itself, read backwards and forwards (no interpolation along the line): the
    // time at logical x, the value at logical y, and the logical x of a time (held inside the
    // 32-bit range).
    LONGLONG TimeAtPixel(int x);
    double ValueAtPixel(int y);
    int PixelAtTime(LONGLONG time);
    // A sample is good when it is valid and holds a finite 16/32-bit integer or float.
    static bool IsGoodSample(const tagSampleStruct& sample);

    // ---- view (what a source that reduces its samples to the picture is told) ------------
    // The file times at which the plot's pixel columns begin over its time range, the first one
    // the range's start: a time's column is the device column its logical x is drawn in. Before
    // the plot has a size, and with everyX, every logical x counts as a column: the columns of
    // any device the plot is drawn on then lie within them (a print, a document, an image at a
    // finer resolution). False without a time range.
    bool ViewColumns(std::vector<LONGLONG>& starts, bool everyX = false);

    // ---- parts (the points in the plot's logical coordinates) --------------------------------
    KvTrendMarkers* GetMarkers();
    KvTrendMarkers* GetBadDataMarkers();
    const std::vector<KvPolylinePrimitive*>& GetPolylines();
    double GetBottomValue() const { return m_bottomValue; }
    double GetTopValue() const { return m_topValue; }
    LONGLONG GetStartTime() const { return m_startTime; }
    LONGLONG GetEndTime() const { return m_endTime; }
    double GetValueFactor() const { return m_valueFactor; }
    double GetTimeFactor() const { return m_timeFactor; }

    // ---- draw object slots --------------------------------------------------------------
    // The line's colour, and that of the markers (not of the bad-data markers).
    void SetForeColor(COLORREF color, bool propagate) override;
    void Draw(CDC* pDC, const RECT& clip) override;

private:
    // What the markers hold: a point per good sample kept up as samples come, not placed yet
    // (hidden; placed from the copy when first shown), placed by frequency (placed again after
    // an append), the line's points (placed by a frequency of 0 or less; appended points join
    // them), or points that stay until the next build.
    enum class MarkerMode { Every, Deferred, ByFrequency, OnPoints, Fixed };
    // Where a build stopped, so that an append goes on from there.
    struct Continuation {
        bool prevGood = false; // the last sample was good
        LONGLONG prevTime = 0;
        double prevValue = 0.0;
        bool lineOpen = false;   // the last polyline takes the next good sample
        bool loneMarker = false; // the last bad-data marker marks a lone final point
        bool ordered = true;     // the samples so far are in time order
    };

    template <typename Reader> void Build(Reader& reader);
    // Turns samples from..count-1 into points, going on from m_cont.
    template <typename Reader> void Consume(Reader& reader, long from);
    // The end of the data: the line carried on to now, the mark of a lone final point, the
    // markers by frequency. Unfinish takes them back before more samples come.
    template <typename Reader> void Finish(Reader& reader);
    void Unfinish();
    template <typename Reader> bool ExtendToNow(Reader& reader, std::vector<POINT>& run);
    // OnPoints: marks the line's points added since the last marking.
    void MarkNewPoints();
    // The stored point of a sample (x less the shift), saturated as SampleToPoint does.
    POINT MapStored(LONGLONG time, double value);
    bool RebuildFromCopy(double expectedError);
    bool PanTo(LONGLONG oldStart, LONGLONG start);
    // Moves the shift into the stored points (saturating), so that they are true again.
    void NormalizeShift();
    template <typename F> void ForEachPoint(F&& f);
    // The earliest time of the range whose logical x is at least x.
    LONGLONG FirstTimeAtPixel(int x);
    // The device column of each logical x from first to last as the plot is drawn; empty when
    // the plot has no size.
    std::vector<LONG> DeviceColumns(int first, int last);
    // Points run along x with time (in the direction of the time factor's sign).
    bool IsOrderedAlongX() const { return m_cont.ordered && m_timeFactor > 0; }
    bool StoredLineYAtX(long long x, long long& y);
    void DrawLines(CDC* pDC, const RECT& paint, const RECT& L);
    void DrawOrderedMarkers(KvTrendMarkers* markers, CDC* pDC, const RECT& paint, const RECT& L);

    KvTrend* m_trend = nullptr;
    KvTrendMarkers* m_markers = nullptr;
    KvTrendMarkers* m_badDataMarkers = nullptr;
    BOOL m_stepped = FALSE;
    double m_bottomValue = 5000.0;
    double m_topValue = 0.0;
    LONGLONG m_startTime = 0;
    LONGLONG m_endTime = 0;
    double m_valueFactor = 1.0;
    double m_timeFactor = 1.0;
    LONGLONG m_timeWidth = 1; // logical units over m_timeSpan ticks: m_timeFactor exactly
    LONGLONG m_timeSpan = 1;

    // The samples the plot was built from, when they were handed over as a copy, and how far the
    // stored points may be off (in logical units of the current mapping) after the truncations of
    // the build and the re-mappings since.
    const tagSampleStruct* m_copy = nullptr;
    long m_copyCount = 0;
    double m_timeError = 1.0;
    double m_valueError = 1.0;
    bool m_clampedX = false; // a point was saturated along x since the last build
    bool m_clampedY = false; // or clamped along y
    MarkerMode m_markerMode = MarkerMode::Fixed;
    bool m_extendedToNow = false; // the last polyline ends at the current time
    bool m_markersOrdered = true; // the markers run along x as the samples do
    // OnPoints: the polylines marked so far and the points of the last of them.
    size_t m_markedLines = 0;
    size_t m_markedPoints = 0;
    // OnPoints after Every: the marker that an Every plot carried on to now, taken away with
    // the line's end at the next append (npos: none).
    size_t m_everyNowMarker = static_cast<size_t>(-1);
    Continuation m_cont;
    // Stored x + m_xShift = logical x; kept within +-2^30 so that shifted rectangles fit.
    long long m_xShift = 0;
};

// Inline: the plot build asks it of every sample.
inline bool KvTrendDrawObj::IsGoodSample(const tagSampleStruct& s) {
    if (s.isValid == 0)
        return false;
    switch (s.value.vt) {
    case VT_I2:
    case VT_I4:
        return true;
    case VT_R4:
        return std::isfinite(s.value.fltVal);
    case VT_R8:
        return std::isfinite(s.value.dblVal);
    default:
        return false;
    }
}
