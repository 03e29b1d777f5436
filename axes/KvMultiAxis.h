// The draw object that shows the axis labels of the chart: one in the left margin (vertical, value
// labels bottom to top) and one in the bottom margin (horizontal, time or value labels left to
// right). All its axes share one label count at the same evenly spaced ticks; at each tick the
// labels of the axes are stacked, one row per axis, each in its own colour. It holds either time
// axes or value axes. Labels are drawn in device pixels, then the primitive list as usual.
#pragma once

#include "axes/KvAxisLabels.h"
#include "layout/KvStdDrawObject.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class KvTrend;
class KvDataset;

class KvMultiAxis : public KvStdDrawObject {
public:
    enum AxisKind : int { kNoAxes = 0, kTimeAxes = 1, kValueAxes = 2 };

    // ---- construction -------------------------------------------------------------------
    KvMultiAxis();
    ~KvMultiAxis() override;

    // ---- label count, orientation and mode -----------------------------------------------
    virtual int GetLabelCount();
    virtual void SetLabelCount(int count);
    // How many labels fit along the axis (computed by measuring).
    virtual int GetMaxLabels();
    // Stored only; no drawing step reads it.
    virtual int GetExtentHint();
    virtual void SetExtentHint(int hint);
    // 0 vertical (left margin), non-zero horizontal (bottom margin).
    virtual int GetOrientation();
    virtual void SetOrientation(int orientation);
    virtual bool IsRelative();
    virtual void SetRelative(bool relative);

    // ---- axes: each Add switches the kind; the index returned addresses the new axis ---------
    virtual int AddTimeAxis(__int64 start, __int64 stop, OLE_COLOR color,
                            const std::u16string& format);
    virtual int AddValueAxis(double start, double stop, OLE_COLOR color, KvDataset* dataset);
    // A vertical axis with a trend lets the trend widen the chart's left margin to the labels.
    virtual int AddTrendAxis(double start, double stop, OLE_COLOR color,
                             const std::u16string& format, KvTrend* trend);
    // The value axes of trends in one step. An axis whose trend, range, colour and sample source
    // are as before keeps its labels and what was measured of them, so that a refresh after one
    // trend changed formats and measures that trend's labels only. Then measures once and lets
    // the last trend widen the margin, as AddTrendAxis does.
    struct TrendAxis {
        double start;
        double stop;
        OLE_COLOR color;
        KvTrend* trend;
    };
    void SetTrendAxes(const std::vector<TrendAxis>& axes);
    virtual void FormatValueForAxis(int index, double value, std::u16string& text);
    virtual bool GetValueAxisRange(int index, double& minimum, double& maximum);
    virtual bool SetTimeAxisRange(int index, __int64 minimum, __int64 maximum);
    virtual bool SetValueAxisRange(int index, double minimum, double maximum);
    virtual bool SetTimeAxisBase(int index, __int64 base);
    virtual bool SetValueAxisBase(int index, double base);
    // On the axes of the current kind; false for an index outside them.
    virtual bool SetAxisColor(int index, OLE_COLOR color);
    virtual bool RemoveAxis(int index);
    virtual void RemoveAllAxes();
    // Ticks of the time axis at given instants with their texts, instead of equal divisions
    // (empty: equal divisions again). Kept while axes come and go; drawn while the axes are time
    // axes along a horizontal axis, those inside the first axis's range only.
    void SetExplicitTicks(std::vector<__int64> times, std::vector<std::u16string> texts);
    const std::vector<__int64>& GetExplicitTicks() const { return m_tickTimes; }
    bool ShowsExplicitTicks() const;
    // One label as drawn: its text, the client pixel of its tick along the axis, the value
    // there (a file time on a time axis), and the bottom-right point of its text.
    struct DrawnLabel {
        std::u16string text;
        int axis = 0;
        int index = 0; // among the axis's labels
        double tick = 0;
        double value = 0;
        POINT at{};
        COLORREF color = 0;
    };
    // The width of a text in the labels' font.
    int TextWidth(const std::u16string& text);
    // Every label Draw draws, axis by axis, first to last.
    std::vector<DrawnLabel> DrawnLabels();
    // Size the labels need: all labels in a row (horizontal) or a column (vertical).
    virtual void GetPreferredSize(SIZE& size);
    virtual int GetAxisKind();

    // ---- draw object overrides ----------------------------------------------------------
    void SetWindowRect(const RECT& rect) override;
    void SetExtentRect(const RECT& rect) override;
    void SetWindow(CWnd* window) override;
    void Draw(CDC* pDC, const RECT& clip) override;
    // Re-measures after a resize, so the labels that fit follow the new size.
    void OnSize(UINT type, int cx, int cy) override;

    // ---- measuring and fitting ------------------------------------------------------------
    void MeasureLabels();
    void DrawLabels(CDC* pDC);
    // Bottom-right point of label `index` of the row block whose bottom is rowOffset above the
    // block's bottom.
    POINT LabelPosition(const RECT& r, int rowOffset, int pitch, int rows, int count,
                        int index) const;
    // Fits one label into the margin: labels over 15 % of the client width are shortened to
    // "...". Returns the largest width seen so far in `width`.
    void FitLabelWidth(int left, int right, std::u16string& label, int& width);
    // The width the left margin needs for the drawn labels.
    void MeasureLabelWidth(int& width, const RECT& client);

    // ---- computed layout (read by tests and the chart) -------------------------------------
    int GetVisibleAxes() const { return m_visibleAxes; }
    int GetLabelStride() const { return m_labelStride; }
    RECT GetLabelCell() const { return m_labelCell; }
    int GetColumnGap() const { return m_columnGap; }
    int GetRowGap() const { return m_rowGap; }
    int GetAxisCount() const;
    // Labels of axis `index` of the current kind; empty outside.
    std::vector<std::u16string> GetAxisLabels(int index) const;
    // The smallest stride that divides count − 1 and leaves fewer than maxLabels steps.
    static int ComputeLabelStride(int labelCount, int maxLabels);

private:
    class Measurer;
    // What was measured of one axis's labels, valid while its revision is the one recorded.
    struct Measured {
        std::uint64_t extentRevision = 0;
        SIZE extent{};
        std::uint64_t fitRevision = 0;
        float fitSpan = 0;
        int fitStride = 0;
        int fitWidth = 0;
        // The trend an axis of SetTrendAxes was made for, with its source then.
        KvTrend* trend = nullptr;
        const void* source = nullptr;
        bool sourceHasSamples = false;
        std::u16string startText; // the start as the source wrote it: its decimals may change
    };
    bool IsUnchanged(const KvAxisLabels<double>* axis, const TrendAxis& wanted);
    KvAxisLabels<double>* NewTrendAxis(const TrendAxis& wanted, const std::u16string& format);
    SIZE AxisExtent(int axis, Measurer& measurer);
    int FitLabel(Measurer& measurer, float span, std::u16string& label, bool mayShorten);
    const void* AxisKey(int axis) const;
    std::uint64_t RevisionOf(int axis) const;
    void ReplaceLabel(int axis, int index, const std::u16string& text);
    int LabelCountOf(int axis) const;
    const std::u16string& LabelOf(int axis, int index) const;
    const std::u16string& ComputedLabelOf(int axis, int index) const;
    COLORREF ColorOf(int axis) const;
    void Changed();
    void MeasureFit(int w00, int h00, int n);
    void AddEvenLabels(std::vector<DrawnLabel>& drawn);
    void AddExplicitLabels(std::vector<DrawnLabel>& drawn);
    double ValueAt(int axis, int index, int count) const;

    int m_orientation = 0;
    int m_extentHint = 32;
    int m_labelCount = 2;
    int m_maxLabels = -1;
    int m_visibleAxes = 0;
    RECT m_labelCell{};
    int m_columnGap = 0;
    int m_rowGap = 0;
    int m_labelStride = 1;
    bool m_relative = false;
    int m_axisKind = kNoAxes;
    std::vector<KvAxisLabels<__int64>*> m_timeAxes;
    std::vector<KvAxisLabels<double>*> m_valueAxes;
    float m_fitRatio = 0;
    int m_fitWidest = kNoWidth;
    static constexpr int kNoWidth = -2147483647 - 1;
    std::unordered_map<const void*, Measured> m_measured;   // by axis
    std::unordered_map<std::u16string, SIZE> m_textExtents; // in the standard font
    std::vector<__int64> m_tickTimes; // explicit ticks, ascending, with their texts
    std::vector<std::u16string> m_tickTexts;
};
