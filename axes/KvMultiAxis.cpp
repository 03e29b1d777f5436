/*
 * Lays out and draws the labels of several axes along one chart edge. Adding or removing axes and
 * changing a range, the label count, orientation or size runs MeasureLabels, which finds the
 * largest label cell, then how many labels and axis rows fit, then the stride between drawn
 * labels. Draw asks DrawnLabels for the text, colour and position worked out from those results,
 * so measuring has to come first. Text extents are kept by text, per-axis results by axis address
 * and revision. Axes are owned through raw pointers, so deleting one must also drop its record.
 */
#include "axes/KvMultiAxis.h"

#include "axes/KvLabelWidthFit.h"
#include "axes/KvMeasuringDevice.h"

#include "platform/gdi/CDC.h"
#include "platform/win/CWnd.h"
#include "plotvia/OleAuto.h"
#include "render/KvStdDCHelper.h"
#include "trends/KvTrend.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}
int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Bounds the text store at 65536 entries; a new text beyond that empties the whole store instead
// of evicting single entries.
constexpr size_t kMaxKeptExtents = 1 << 16;

} // namespace

// Text extents in the standard font, kept by text: label texts repeat across axes and refreshes.
// The measuring device is only set up for a text not measured before.
class KvMultiAxis::Measurer {
public:
    // Holds only a reference to the store, so a Measurer must not outlive the map it is given. The
    // methods here create one on the stack per measuring pass.
    explicit Measurer(std::unordered_map<std::u16string, SIZE>& kept) : m_kept(kept) {}
    SIZE Extent(const std::u16string& text) {
        if (const auto it = m_kept.find(text); it != m_kept.end())
            return it->second;
        if (!m_device)
            m_device = std::make_unique<KvMeasuringDevice>();
        const SIZE e = m_device->Extent(text);
        if (m_device->Valid()) { // without a device nothing is known yet
            // Extents are handed out by value, so emptying the store in the middle of a pass
            // leaves earlier results intact.
            if (m_kept.size() >= kMaxKeptExtents)
                m_kept.clear();
            m_kept.emplace(text, e);
        }
        return e;
    }

private:
    std::unordered_map<std::u16string, SIZE>& m_kept;
    std::unique_ptr<KvMeasuringDevice> m_device;
};

// ---- construction ----------------------------------------------------------------------------

KvMultiAxis::KvMultiAxis() = default;

// Both lists are freed whatever the current kind: an Add of the other kind switches m_axisKind
// without emptying the first list.
KvMultiAxis::~KvMultiAxis() {
    for (auto* axis : m_timeAxes)
        delete axis;
    for (auto* axis : m_valueAxes)
        delete axis;
}

// ---- label count, orientation and mode -------------------------------------------------------

int KvMultiAxis::GetLabelCount() {
    return m_labelCount;
}

// Existing axes of the current kind are told the new count; axes made later take it from
// m_labelCount in their constructor.
void KvMultiAxis::SetLabelCount(int count) {
    if (count == m_labelCount)
        return;
    m_labelCount = count;
    if (m_axisKind == kTimeAxes)
        for (auto* axis : m_timeAxes)
            axis->SetLabelCount(count);
    if (m_axisKind == kValueAxes)
        for (auto* axis : m_valueAxes)
            axis->SetLabelCount(count);
    Changed();
}

int KvMultiAxis::GetMaxLabels() {
    return m_maxLabels;
}
int KvMultiAxis::GetExtentHint() {
    return m_extentHint;
}

void KvMultiAxis::SetExtentHint(int hint) {
    if (hint == m_extentHint)
        return;
    m_extentHint = hint;
    // The hint takes no part in the layout, so a redraw is enough and nothing is measured.
    Invalidate(true);
}

int KvMultiAxis::GetOrientation() {
    return m_orientation;
}

void KvMultiAxis::SetOrientation(int orientation) {
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    Changed();
}

bool KvMultiAxis::IsRelative() {
    return m_relative;
}

void KvMultiAxis::SetRelative(bool relative) {
    m_relative = relative;
    if (m_axisKind == kTimeAxes)
        for (auto* axis : m_timeAxes)
            axis->SetRelative(relative);
    if (m_axisKind == kValueAxes)
        for (auto* axis : m_valueAxes)
            axis->SetRelative(relative);
    Changed();
}

// ---- axes ------------------------------------------------------------------------------------

int KvMultiAxis::AddTimeAxis(__int64 start, __int64 stop, OLE_COLOR color,
                             const std::u16string& format) {
    // The kind is switched before Changed runs, because measuring and drawing look only at the
    // list the kind selects. The index returned counts within the time axes alone.
    m_axisKind = kTimeAxes;
    auto* axis = new KvAxisLabels<__int64>(start, stop, m_labelCount);
    axis->SetColor(color);
    axis->SetFormat(format);
    m_timeAxes.push_back(axis);
    Changed();
    return static_cast<int>(m_timeAxes.size()) - 1;
}

int KvMultiAxis::AddValueAxis(double start, double stop, OLE_COLOR color, KvDataset* dataset) {
    m_axisKind = kValueAxes;
    auto* axis = new KvAxisLabels<double>(start, stop, m_labelCount);
    axis->SetColor(color);
    axis->SetNumberFormatSource(dataset);
    m_valueAxes.push_back(axis);
    Changed();
    return static_cast<int>(m_valueAxes.size()) - 1;
}

int KvMultiAxis::AddTrendAxis(double start, double stop, OLE_COLOR color,
                              const std::u16string& format, KvTrend* trend) {
    m_axisKind = kValueAxes;
    m_valueAxes.push_back(NewTrendAxis({start, stop, color, trend}, format));
    // Measured here rather than through Changed, because the trend needs the finished cell width
    // before the redraw is requested. That width is the widest label of all value axes, not just
    // of the new one.
    MeasureLabels();
    if (trend && m_orientation == 0)
        trend->FitValueLabelMargin(Width(m_labelCell));
    Invalidate(true);
    return static_cast<int>(m_valueAxes.size()) - 1;
}

// Shared by AddTrendAxis and SetTrendAxes. The caller takes ownership of the returned axis and has
// to put it into m_valueAxes.
KvAxisLabels<double>* KvMultiAxis::NewTrendAxis(const TrendAxis& wanted,
                                                const std::u16string& format) {
    auto* axis = new KvAxisLabels<double>(wanted.start, wanted.stop, m_labelCount);
    axis->SetValueFormatter(wanted.trend);
    axis->SetColor(wanted.color);
    axis->SetFormat(format);
    return axis;
}

namespace {

// A missing source and a failing count both come out as "no samples", so callers need no null
// check of their own.
bool HasSamples(IKvSampleSource* source) {
    LONG count = 0;
    return source != nullptr && SUCCEEDED(source->GetCount(&count)) && count > 0;
}

} // namespace

// The texts of a trend axis follow from its range, its label count and the trend's formatting,
// which depends on the trend's source and whether it holds samples.
bool KvMultiAxis::IsUnchanged(const KvAxisLabels<double>* axis, const TrendAxis& wanted) {
    // Looked up with find so that asking leaves no empty record behind. An axis made by
    // AddTrendAxis or AddValueAxis has no trend in its record, and a wanted axis without a trend
    // is refused too, so these are always rebuilt.
    const auto it = m_measured.find(axis);
    if (it == m_measured.end() || it->second.trend != wanted.trend || wanted.trend == nullptr)
        return false;
    IKvSampleSource* source = wanted.trend->GetSource();
    double start = 0, stop = 0, base = 0;
    axis->GetRange(start, stop);
    axis->GetBase(base);
    COLORREF color = 0;
    // Formatting the start again is a probe: if the trend now writes the same number with other
    // decimals, the texts differ although the range does not. The base, relative mode and format
    // must also still be as SetTrendAxes leaves them, since other setters may have altered the
    // axis since. Colours are compared after translation because the wanted one is an OLE_COLOR.
    return it->second.source == source && it->second.sourceHasSamples == HasSamples(source) &&
           it->second.startText == wanted.trend->FormatAxisValue(wanted.start) &&
           start == wanted.start && stop == wanted.stop && base == start &&
           axis->GetLabelCount() == m_labelCount && !axis->IsRelative() &&
           axis->GetFormat().empty() &&
           SUCCEEDED(OleTranslateColor(wanted.color, nullptr, &color)) && axis->GetColor() == color;
}

void KvMultiAxis::SetTrendAxes(const std::vector<TrendAxis>& axes) {
    // Time axes are dropped together with their records. Records are found by address, and a later
    // axis could be allocated at the address of a deleted one and inherit its results.
    if (m_axisKind == kTimeAxes) {
        for (auto* axis : m_timeAxes) {
            m_measured.erase(axis);
            delete axis;
        }
        m_timeAxes.clear();
    }
    std::vector<KvAxisLabels<double>*> kept;
    kept.reserve(axes.size());
    for (size_t i = 0; i < axes.size(); ++i) {
        // Axes are matched by position only. If the list was A, B and becomes X, A, both slots
        // differ and both axes are rebuilt, although A existed before.
        if (i < m_valueAxes.size() && IsUnchanged(m_valueAxes[i], axes[i])) {
            // The null left behind marks the slot as taken over, so the clean-up loop below
            // deletes just the axes that were not kept.
            kept.push_back(std::exchange(m_valueAxes[i], nullptr));
            continue;
        }
        kept.push_back(NewTrendAxis(axes[i], u""));
        // The facts IsUnchanged compares next time are noted here; the extent and fit fields are
        // filled in later by AxisExtent and MeasureLabelWidth.
        Measured& made = m_measured[kept.back()];
        made.trend = axes[i].trend;
        made.source = axes[i].trend != nullptr ? axes[i].trend->GetSource() : nullptr;
        made.sourceHasSamples = axes[i].trend != nullptr && HasSamples(axes[i].trend->GetSource());
        if (axes[i].trend != nullptr)
            made.startText = axes[i].trend->FormatAxisValue(axes[i].start);
    }
    for (auto* axis : m_valueAxes) {
        if (axis == nullptr)
            continue;
        m_measured.erase(axis);
        delete axis;
    }
    // Until this assignment m_valueAxes may contain nulls, so nothing that walks the axes, such as
    // MeasureLabels, may run earlier.
    m_valueAxes = std::move(kept);
    m_axisKind = m_valueAxes.empty() ? kNoAxes : kValueAxes;
    MeasureLabels();
    if (!axes.empty() && axes.back().trend && m_orientation == 0)
        axes.back().trend->FitValueLabelMargin(Width(m_labelCell));
    Invalidate(true);
}

void KvMultiAxis::FormatValueForAxis(int index, double value, std::u16string& text) {
    // An index outside the value axes leaves the text as the caller passed it.
    if (index >= 0 && index < static_cast<int>(m_valueAxes.size()))
        m_valueAxes[index]->FormatValue(value, text);
}

bool KvMultiAxis::GetValueAxisRange(int index, double& minimum, double& maximum) {
    // On false both outputs keep the caller's values. The check is against the value list itself,
    // not the current kind.
    if (index < 0 || index >= static_cast<int>(m_valueAxes.size()))
        return false;
    m_valueAxes[index]->GetRange(minimum, maximum);
    return true;
}

bool KvMultiAxis::SetTimeAxisRange(int index, __int64 minimum, __int64 maximum) {
    if (index < 0 || index >= static_cast<int>(m_timeAxes.size()))
        return false;
    m_timeAxes[index]->SetRange(minimum, maximum);
    Changed();
    return true;
}

bool KvMultiAxis::SetValueAxisRange(int index, double minimum, double maximum) {
    if (index < 0 || index >= static_cast<int>(m_valueAxes.size()))
        return false;
    m_valueAxes[index]->SetRange(minimum, maximum);
    Changed();
    return true;
}

bool KvMultiAxis::SetTimeAxisBase(int index, __int64 base) {
    if (index < 0 || index >= static_cast<int>(m_timeAxes.size()))
        return false;
    m_timeAxes[index]->SetBase(base);
    Changed();
    return true;
}

bool KvMultiAxis::SetValueAxisBase(int index, double base) {
    if (index < 0 || index >= static_cast<int>(m_valueAxes.size()))
        return false;
    m_valueAxes[index]->SetBase(base);
    Changed();
    return true;
}

bool KvMultiAxis::SetAxisColor(int index, OLE_COLOR color) {
    if (index < 0 || index >= GetAxisCount())
        return false;
    if (m_axisKind == kTimeAxes)
        m_timeAxes[index]->SetColor(color);
    else
        m_valueAxes[index]->SetColor(color);
    // Colour does not affect any extent, so the layout stays valid and only a redraw is needed.
    Invalidate(true);
    return true;
}

bool KvMultiAxis::RemoveAxis(int index) {
    if (index < 0 || index >= GetAxisCount())
        return false;
    // Has to come before the delete and erase below, while the index still leads to this axis and
    // its address. Afterwards the axes behind it move down by one index.
    m_measured.erase(AxisKey(index));
    if (m_axisKind == kTimeAxes) {
        delete m_timeAxes[index];
        m_timeAxes.erase(m_timeAxes.begin() + index);
    } else {
        delete m_valueAxes[index];
        m_valueAxes.erase(m_valueAxes.begin() + index);
    }
    // Going back to no kind when the last axis leaves keeps the fallback branches of the helpers
    // from reading an empty list.
    if (GetAxisCount() == 0)
        m_axisKind = kNoAxes;
    Changed();
    return true;
}

void KvMultiAxis::RemoveAllAxes() {
    if (m_axisKind == kTimeAxes) {
        for (auto* axis : m_timeAxes) {
            m_measured.erase(axis);
            delete axis;
        }
        m_timeAxes.clear();
    }
    if (m_axisKind == kValueAxes) {
        for (auto* axis : m_valueAxes) {
            m_measured.erase(axis);
            delete axis;
        }
        m_valueAxes.clear();
    }
    m_axisKind = kNoAxes;
    Changed();
}

// Works from the last measured cell and gaps. Horizontal, with 5 labels, a 40 pixel cell and a gap
// of 34: 5 * 40 + 4 * 34 = 336 wide. Vertical, with 5 labels, 2 axes, height 16 and a row gap of
// 16: 4 * 16 + 16 * 5 * 2 = 224 high.
void KvMultiAxis::GetPreferredSize(SIZE& size) {
    int n = GetAxisCount();
    int w = Width(m_labelCell);
    int h = Height(m_labelCell);
    if (m_orientation != 0) {
        size.cx = m_labelCount * w + (m_labelCount - 1) * m_columnGap;
        size.cy = n * h;
    } else {
        size.cx = w;
        size.cy = (m_labelCount - 1) * m_rowGap + h * m_labelCount * n;
    }
}

int KvMultiAxis::GetAxisKind() {
    return m_axisKind;
}

// Counts the current kind only, which makes it the bound for each index that the kind-dependent
// helpers below receive.
int KvMultiAxis::GetAxisCount() const {
    if (m_axisKind == kTimeAxes)
        return static_cast<int>(m_timeAxes.size());
    if (m_axisKind == kValueAxes)
        return static_cast<int>(m_valueAxes.size());
    return 0;
}

std::vector<std::u16string> KvMultiAxis::GetAxisLabels(int index) const {
    if (index < 0 || index >= GetAxisCount())
        return {};
    if (m_axisKind == kTimeAxes)
        return m_timeAxes[index]->GetLabels();
    return m_valueAxes[index]->GetLabels();
}

// Like the other helpers here that pick a list by kind, this does not check the axis: the caller
// must stay below GetAxisCount, and any kind but time reads the value axes.
int KvMultiAxis::LabelCountOf(int axis) const {
    if (m_axisKind == kTimeAxes)
        return static_cast<int>(m_timeAxes[axis]->GetLabels().size());
    return static_cast<int>(m_valueAxes[axis]->GetLabels().size());
}

const std::u16string& KvMultiAxis::LabelOf(int axis, int index) const {
    if (m_axisKind == kTimeAxes)
        return m_timeAxes[axis]->GetLabels()[index];
    return m_valueAxes[axis]->GetLabels()[index];
}

const std::u16string& KvMultiAxis::ComputedLabelOf(int axis, int index) const {
    if (m_axisKind == kTimeAxes)
        return m_timeAxes[axis]->ComputedLabel(index);
    return m_valueAxes[axis]->ComputedLabel(index);
}

// The axis's address as an untyped pointer lets time and value axes share one table of records. It
// identifies an axis only as long as that axis lives.
const void* KvMultiAxis::AxisKey(int axis) const {
    if (m_axisKind == kTimeAxes)
        return m_timeAxes[axis];
    return m_valueAxes[axis];
}

std::uint64_t KvMultiAxis::RevisionOf(int axis) const {
    if (m_axisKind == kTimeAxes)
        return m_timeAxes[axis]->GetRevision();
    return m_valueAxes[axis]->GetRevision();
}

COLORREF KvMultiAxis::ColorOf(int axis) const {
    if (m_axisKind == kTimeAxes)
        return m_timeAxes[axis]->GetColor();
    return m_valueAxes[axis]->GetColor();
}

// Measures first, so that the redraw finds a layout that matches the new state.
void KvMultiAxis::Changed() {
    MeasureLabels();
    Invalidate(true);
}

// ---- draw object overrides -------------------------------------------------------------------

void KvMultiAxis::SetWindowRect(const RECT& rect) {
    KvStdDrawObject::SetWindowRect(rect);
    // Objects with a window are measured from OnSize instead.
    if (IsWindowless())
        MeasureLabels();
}

void KvMultiAxis::SetExtentRect(const RECT& rect) {
    RECT before{};
    GetExtentRect(before);
    KvStdDrawObject::SetExtentRect(rect);
    RECT after{};
    GetExtentRect(after);
    // The fit depends on the size alone, so a pure move skips measuring and just redraws. Both
    // sizes are read back from the base class rather than taken from the argument.
    if (Width(before) != Width(after) || Height(before) != Height(after))
        MeasureLabels();
    Invalidate(true);
}

void KvMultiAxis::SetWindow(CWnd* window) {
    KvStdDrawObject::SetWindow(window);
    MeasureLabels();
}

void KvMultiAxis::OnSize(UINT type, int cx, int cy) {
    KvStdDrawObject::OnSize(type, cx, cy);
    MeasureLabels();
}

void KvMultiAxis::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    {
        // The inner block ends the helper's life before the base class draws the primitive list,
        // so the font and palette set-up belongs to the labels only.
        KvStdDCHelper helper(pDC);
        helper.SelectStdPalette();
        helper.SelectStdFont();
        int previousMode = pDC->SetBkMode(TRANSPARENT);
        // Right and bottom alignment is what makes the point in DrawnLabel::at the bottom-right
        // corner of the text; the two must be changed together.
        UINT previousAlign = pDC->SetTextAlign(TA_BOTTOM | TA_RIGHT);
        DrawLabels(pDC);
        pDC->SetTextAlign(previousAlign);
        pDC->SetBkMode(previousMode);
    }
    KvStdDrawObject::Draw(pDC, clip);
}

// ---- measuring -------------------------------------------------------------------------------

int KvMultiAxis::ComputeLabelStride(int labelCount, int maxLabels) {
    if (labelCount <= 1)
        return 1;
    // The stride must divide labelCount - 1 so that the last label is drawn as well as the first.
    // With 13 labels and room for 5, strides 1 and 2 leave 12 and 6 steps; 3 leaves 4 steps, which
    // draws labels 0, 3, 6, 9 and 12.
    for (int i = 1; i < labelCount; ++i)
        if ((labelCount - 1) % i == 0 && (labelCount - 1) / i < maxLabels)
            return i;
    // Reached only when maxLabels is below 2; a stride this long leaves just the first label.
    return labelCount;
}

// The largest extent of an axis's labels, measured again only when its texts changed.
SIZE KvMultiAxis::AxisExtent(int axis, Measurer& measurer) {
    // Creates the record the first time an axis is measured. The reference stays valid while other
    // texts are measured, as those go into a different map.
    Measured& m = m_measured[AxisKey(axis)];
    if (m.extentRevision != RevisionOf(axis)) {
        SIZE largest{0, 0};
        for (int i = 0; i < LabelCountOf(axis); ++i) {
            const SIZE e = measurer.Extent(LabelOf(axis, i));
            largest.cx = std::max(largest.cx, e.cx);
            largest.cy = std::max(largest.cy, e.cy);
        }
        m.extent = largest;
        m.extentRevision = RevisionOf(axis);
    }
    return m.extent;
}

void KvMultiAxis::MeasureLabels() {
    Measurer measurer(m_textExtents);
    int n = GetAxisCount();
    // Starting at 1 keeps the cell from being empty, which MeasureFit relies on when it divides by
    // the cell's width and height.
    int w = 1, h = 1;
    for (int a = 0; a < n; ++a) {
        const SIZE e = AxisExtent(a, measurer);
        w = std::max<int>(w, e.cx);
        h = std::max<int>(h, e.cy);
    }
    // Explicit tick texts replace the axis's own labels in the drawing, so the cell has to hold
    // them too.
    if (ShowsExplicitTicks())
        for (const std::u16string& text : m_tickTexts) {
            const SIZE e = measurer.Extent(text);
            w = std::max<int>(w, e.cx);
            h = std::max<int>(h, e.cy);
        }
    m_labelCell = {0, 0, w, h};
    SIZE zeros = measurer.Extent(u"00");
    // The gaps scale with the font. With "00" measuring 14 x 16, two axes and a cell 40 wide, the
    // row gap is 16 * 0.5 * 2 = 16 and the column gap 40 * 0.5 + 14 = 34.
    m_rowGap = static_cast<int>(zeros.cy * 0.5 * n);
    m_columnGap = static_cast<int>(w * 0.5 + zeros.cx);
    // MeasureFit needs at least one axis, as it divides by n and clamps to 1..n. Without axes,
    // m_maxLabels and m_visibleAxes keep their previous values.
    if (n > 0)
        MeasureFit(zeros.cx, zeros.cy, n);
    m_labelStride = ComputeLabelStride(m_labelCount, m_maxLabels);
}

// How many labels and rows fit into the client rectangle.
void KvMultiAxis::MeasureFit(int w00, int h00, int n) {
    RECT r{};
    GetScrolledClientRect(r);
    int w = Width(m_labelCell);
    int h = Height(m_labelCell);
    if (m_orientation != 0) {
        // For a client 400 wide, "00" 14 wide, a cell of 40 and a gap of 34, this gives 414 / 74 =
        // 5 labels.
        m_maxLabels = (Width(r) + w00) / (w + m_columnGap);
        m_visibleAxes = Clamp(Height(r) / h, 1, n);
        // Two is the floor, so that the stride always keeps the first and the last label, however
        // narrow the client is.
        m_maxLabels = std::max(m_maxLabels, 2);
        return;
    }
    m_visibleAxes = n;
    // One step takes a block of n rows plus the row gap: height 200, "00" 16 high, 2 axes of 16
    // and a gap of 16 give 216 / 48 = 4 labels.
    m_maxLabels = (Height(r) + h00) / (n * h + m_rowGap);
    // When not even two full blocks fit, the label count stays at two and axis rows are given up
    // instead. Height 50 with 3 axes of 16 and a gap of 24 gives 66 / 72 = 0, so (50 - 16) / 32 =
    // 1 row remains.
    if (m_maxLabels < 2) {
        m_maxLabels = 2;
        m_visibleAxes = Clamp((Height(r) - h00) / (2 * h), 1, n);
    }
}

// ---- drawing ---------------------------------------------------------------------------------

POINT KvMultiAxis::LabelPosition(const RECT& r, int rowOffset, int pitch, int rows, int count,
                                 int index) const {
    int w = Width(m_labelCell);
    int h = Height(m_labelCell);
    // Horizontally the first cell starts at the left edge and the last ends at the right edge, so
    // neither is cut off; those between have their cell centred on the tick.
    if (m_orientation != 0) {
        int y = r.top + rows * h - rowOffset;
        if (index == 0)
            return {r.left + w, y};
        if (index == count - 1)
            return {r.right, y};
        return {r.left + pitch * index + w / 2, y};
    }
    // Vertically the first block stands on the bottom edge and the last hangs from the top edge.
    // Blocks between are centred on their tick: with 2 rows of 16 the block's bottom lies 16
    // pixels below it.
    if (index == 0)
        return {r.right, r.bottom - rowOffset};
    if (index == count - 1)
        return {r.right, r.top + rows * h - rowOffset};
    return {r.right, r.bottom + (rows * h) / 2 - pitch * index - rowOffset};
}

double KvMultiAxis::ValueAt(int axis, int index, int count) const {
    const double t = count > 1 ? static_cast<double>(index) / (count - 1) : 0.0;
    if (m_axisKind == kTimeAxes) {
        __int64 first = 0, last = 0;
        m_timeAxes[axis]->GetRange(first, last);
        // The difference is taken in 64-bit integers before conversion; file times are too large
        // for a double to hold exactly, so subtracting converted values would lose precision.
        return static_cast<double>(first) + t * static_cast<double>(last - first);
    }
    double first = 0, last = 0;
    m_valueAxes[axis]->GetRange(first, last);
    return first + t * (last - first);
}

// Labels at the equal divisions: every labelStride-th, rows of the axes stacked at each tick.
void KvMultiAxis::AddEvenLabels(std::vector<DrawnLabel>& drawn) {
    RECT r{};
    GetScrolledClientRect(r);
    // A single label has no pitch; it sits at the first tick.
    const int steps = m_labelCount - 1;
    const int span = m_orientation != 0 ? Width(r) : Height(r);
    const int pitch = steps > 0 ? span / steps : 0;
    // GetAxisCount limits this because m_visibleAxes is not updated when the last axis goes.
    const int rows = std::min(m_visibleAxes, GetAxisCount());
    const int h = Height(m_labelCell);
    for (int g = 0; g < rows; ++g) {
        // The first axis gets the largest offset and so the top row: with 3 rows of 16 the offsets
        // are 32, 16 and 0.
        const int rowOffset = h * (rows - g - 1);
        const int count = LabelCountOf(g);
        for (int index = 0; index < count; index += m_labelStride) {
            DrawnLabel label;
            label.text = LabelOf(g, index);
            label.axis = g;
            label.index = index;
            // The tick is computed without rounding, whereas pitch is in whole pixels. With a span
            // of 400 and 12 steps pitch is 33, so label 9 is placed from 297 while its tick is at
            // 300.
            const double along = count > 1 ? static_cast<double>(span) * index / (count - 1) : 0;
            // Client y grows downwards, so vertical values rise from the bottom edge.
            label.tick = m_orientation != 0 ? r.left + along : r.bottom - along;
            label.value = ValueAt(g, index, count);
            label.at = LabelPosition(r, rowOffset, pitch, rows, count, index);
            label.color = ColorOf(g);
            drawn.push_back(std::move(label));
        }
    }
}

// Explicit ticks of the time axis: each label centred on its tick and kept inside the axis; a
// label that would touch the one before it is left out.
void KvMultiAxis::AddExplicitLabels(std::vector<DrawnLabel>& drawn) {
    RECT r{};
    GetScrolledClientRect(r);
    __int64 first = 0, last = 0;
    // Relies on ShowsExplicitTicks having confirmed that a time axis exists; further time axes do
    // not affect explicit ticks.
    m_timeAxes[0]->GetRange(first, last);
    // An empty or reversed range has no place for a tick and would divide by zero below.
    if (last <= first)
        return;
    Measurer measurer(m_textExtents);
    const int gap = std::max<int>(2, measurer.Extent(u"00").cx / 2);
    const int h = Height(m_labelCell);
    // Starts one gap outside the axis, so a label that begins exactly at the left edge is not
    // taken for an overlap.
    int reached = r.left - gap; // the right edge of the last label drawn
    // Only the previous drawn label is compared, so the tick times have to be ascending.
    for (size_t i = 0; i < m_tickTimes.size(); ++i) {
        const __int64 t = m_tickTimes[i];
        if (t < first || t > last)
            continue;
        const SIZE e = measurer.Extent(m_tickTexts[i]);
        DrawnLabel label;
        label.text = m_tickTexts[i];
        label.index = static_cast<int>(i);
        label.value = static_cast<double>(t);
        label.color = ColorOf(0);
        label.tick = r.left + static_cast<double>(Width(r)) * static_cast<double>(t - first) /
                                  static_cast<double>(last - first);
        // Near the ends the label moves inwards: on an axis from 0 to 400, a tick at 392 with a
        // text 40 wide would start at 372 and is moved to 360. The inner maximum keeps the upper
        // limit from falling below the lower one, so a text wider than the axis starts at the left
        // edge.
        const int left = Clamp(static_cast<int>(label.tick) - e.cx / 2, r.left,
                               std::max<int>(r.left, r.right - e.cx));
        if (left < reached + gap)
            continue;
        reached = left + e.cx;
        label.at = {left + e.cx, r.top + h};
        drawn.push_back(std::move(label));
    }
}

std::vector<KvMultiAxis::DrawnLabel> KvMultiAxis::DrawnLabels() {
    std::vector<DrawnLabel> drawn;
    if (ShowsExplicitTicks())
        AddExplicitLabels(drawn);
    else if (m_maxLabels > 1)
        AddEvenLabels(drawn);
    return drawn;
}

int KvMultiAxis::TextWidth(const std::u16string& text) {
    Measurer measurer(m_textExtents);
    return static_cast<int>(measurer.Extent(text).cx);
}

bool KvMultiAxis::ShowsExplicitTicks() const {
    // The check for a time axis matters beyond appearance, as AddExplicitLabels reads the first
    // one without looking.
    return m_axisKind == kTimeAxes && m_orientation != 0 && !m_timeAxes.empty() &&
           !m_tickTimes.empty();
}

void KvMultiAxis::SetExplicitTicks(std::vector<__int64> times, std::vector<std::u16string> texts) {
    m_tickTimes = std::move(times);
    m_tickTexts = std::move(texts);
    // Missing texts become empty and surplus ones are cut, so one index is valid in both lists.
    m_tickTexts.resize(m_tickTimes.size());
    Changed();
}

void KvMultiAxis::DrawLabels(CDC* pDC) {
    RECT r{};
    GetScrolledClientRect(r);
    const bool printing = pDC->IsPrinting();
    const bool even = !ShowsExplicitTicks();
    for (const DrawnLabel& label : DrawnLabels()) {
        COLORREF previous = pDC->SetTextColor(label.color);
        const auto n = static_cast<int>(label.text.size());
        // Explicit labels are left out of this case because AddExplicitLabels has already placed
        // them inside the axis.
        if (printing && even && m_axisKind == kTimeAxes && m_orientation != 0 && label.index == 0) {
            // On paper the first time label starts at the left edge.
            UINT align = pDC->SetTextAlign(TA_BOTTOM | TA_LEFT);
            pDC->TextOutW(r.left, label.at.y, label.text.c_str(), n);
            pDC->SetTextAlign(align);
        } else {
            pDC->TextOutW(label.at.x, label.at.y, label.text.c_str(), n);
        }
        pDC->SetTextColor(previous);
    }
}

// ---- fitting the label width -----------------------------------------------------------------

int KvMultiAxis::FitLabel(Measurer& measurer, float span, std::u16string& label, bool mayShorten) {
    return KvLabelWidthFit::FitText(
        [&measurer](const std::u16string& t) { return measurer.Extent(t).cx; }, span, label,
        mayShorten);
}

void KvMultiAxis::FitLabelWidth(int left, int right, std::u16string& label, int& width) {
    Measurer measurer(m_textExtents);
    float span = static_cast<float>(right - left);
    int e = static_cast<int>(measurer.Extent(label).cx) + KvLabelWidthFit::kPadding;
    // A label whose padded width is the width passed in, at the ratio recorded last time, may not
    // be shortened again. The ratio is compared exactly, which works because it was stored from
    // the same division.
    bool unchanged = e == width && span != 0 && width / span == m_fitRatio;
    // The maximum carries over from call to call, so labels can be fitted one by one; it is reset
    // in MeasureLabelWidth.
    m_fitWidest = std::max(m_fitWidest, FitLabel(measurer, span, label, !unchanged));
    width = m_fitWidest;
    m_fitRatio = span != 0 ? width / span : 0;
}

// Every drawn label is fitted; an axis whose texts, client width and stride are as at its last
// fitting counts with the width found then, without measuring again.
void KvMultiAxis::MeasureLabelWidth(int& width, const RECT& client) {
    Measurer measurer(m_textExtents);
    const float span = static_cast<float>(client.right - client.left);
    m_fitWidest = kNoWidth;
    int rows = std::min(m_visibleAxes, GetAxisCount());
    for (int g = 0; g < rows; ++g) {
        Measured& m = m_measured[AxisKey(g)];
        // All three must match: new texts, another client width or another stride each change
        // which labels are fitted or how far they are shortened.
        if (m.fitRevision != RevisionOf(g) || m.fitSpan != span || m.fitStride != m_labelStride) {
            int widest = kNoWidth;
            int count = LabelCountOf(g);
            for (int index = 0; index < count; index += m_labelStride) {
                // From the whole text: a label shortened for a narrower client may fit now.
                std::u16string label = ComputedLabelOf(g, index);
                widest = std::max(widest, FitLabel(measurer, span, label, true));
                ReplaceLabel(g, index, label);
            }
            m.fitWidth = widest;
            m.fitSpan = span;
            m.fitStride = m_labelStride;
            // Recorded after the labels were replaced, so that a revision changed by the
            // replacement does not make the next call fit everything again.
            m.fitRevision = RevisionOf(g);
        }
        m_fitWidest = std::max(m_fitWidest, m.fitWidth);
    }
    // No label was fitted, for instance without axes, so the caller's width and the last ratio
    // stay untouched.
    if (m_fitWidest == kNoWidth)
        return;
    width = m_fitWidest;
    m_fitRatio = span != 0 ? width / span : 0;
}

void KvMultiAxis::ReplaceLabel(int axis, int index, const std::u16string& text) {
    if (m_axisKind == kTimeAxes)
        m_timeAxes[axis]->ReplaceLabel(index, text);
    else
        m_valueAxes[axis]->ReplaceLabel(index, text);
}
