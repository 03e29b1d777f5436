// The chart's explicit time ticks (IKvAxisTicks): gridlines and labels of the time axis at
// instants the host chooses, kept as instants so they follow the time range, and the labels of
// every axis as they are drawn, for hosts that describe the chart.
#include "control/KvPlotvia.h"

#include "axes/KvTrendGrid.h"
#include "kvtime/KvTimeCalc.h"
#include "module/KvNumberArray.h"
#include "platform/ole/DispTable.h"
#include "plotvia/OleAuto.h"
#include "scales/KvTimeScale.h"

#include <algorithm>
#include <numeric>

namespace {

// The numbers are the dispatch ids that late-bound hosts call by, and the argument names serve
// calls with named arguments, so changing either breaks existing hosts.
const CDispInterface kvAxisTicksTable(
    IID_IKvAxisTicks, u"IKvAxisTicks",
    {
        DispMethod(1, u"SetTimeTicks", &IKvAxisTicks::SetTimeTicks, {u"Times", u"Labels"}),
        DispMethod(2, u"ClearTimeTicks", &IKvAxisTicks::ClearTimeTicks),
        DispGet(3, u"TimeTickCount", &IKvAxisTicks::get_TimeTickCount),
        DispMethod(4, u"GetDrawnLabels", &IKvAxisTicks::GetDrawnLabels,
                   {u"Axis", u"Texts", u"Positions", u"Values"}),
        DispMethod(5, u"GetPlotRect", &IKvAxisTicks::GetPlotRect,
                   {u"Left", u"Top", u"Right", u"Bottom"}),
        DispMethod(6, u"GetTextWidth", &IKvAxisTicks::GetTextWidth, {u"Text", u"pWidth"}),
    });

// The elements of a one-dimensional array, each converted to vt; false for anything else.
bool ReadArray(const VARIANT& array, VARTYPE vt, std::vector<VARIANT>& out) {
    // The flags and the pointer are tested before SafeArrayGetDim, which needs a real array.
    // Arrays passed by reference and arrays of more than one dimension are refused.
    if ((array.vt & VT_ARRAY) == 0 || (array.vt & VT_BYREF) != 0 || array.parray == nullptr ||
        SafeArrayGetDim(array.parray) != 1)
        return false;
    const VARTYPE element = static_cast<VARTYPE>(array.vt & ~VT_ARRAY);
    // Numeric arrays are read in one go as doubles; the conversion at the end gives them the
    // wanted type. 45000.5 enters as VT_R8 and leaves as the VT_DATE for noon of day 45000, or as
    // text when vt is VT_BSTR.
    if (KvNumberArray::IsNumberType(element)) {
        std::vector<double> numbers;
        if (!KvNumberArray::Read(array, numbers))
            return false;
        for (double n : numbers) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_R8;
            v.dblVal = n;
            out.push_back(v);
        }
    } else {
        // The bounds come from the array because a host may count from 1: bounds 1 to 3 give three
        // passes.
        LONG low = 0, high = -1;
        SafeArrayGetLBound(array.parray, 1, &low);
        SafeArrayGetUBound(array.parray, 1, &high);
        for (LONG i = low; i <= high; ++i) {
            VARIANT v;
            VariantInit(&v);
            if (element == VT_VARIANT) {
                // SafeArrayGetElement hands out a copy, so a string in v belongs to out from here
                // on and has to be cleared by the caller.
                if (FAILED(SafeArrayGetElement(array.parray, &i, &v)))
                    return false;
            } else if (element == VT_BSTR) {
                BSTR text = nullptr;
                if (FAILED(SafeArrayGetElement(array.parray, &i, &text)))
                    return false;
                v.vt = VT_BSTR;
                v.bstrVal = text;
            } else {
                return false;
            }
            out.push_back(v);
        }
    }
    // Each element is converted in place. A failure part way leaves out filled with a mixture of
    // types, so callers clear it whether the result is true or false.
    for (VARIANT& v : out)
        if (FAILED(VariantChangeType(&v, &v, 0, vt)))
            return false;
    return true;
}

void ClearAll(std::vector<VARIANT>& values) {
    for (VARIANT& v : values)
        VariantClear(&v);
}

SAFEARRAY* DoubleArray(const std::vector<double>& values) {
    // No values still give a valid array of length 0; only its data is left alone then.
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    void* data = nullptr;
    if (array != nullptr && !values.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
        std::copy(values.begin(), values.end(), static_cast<double*>(data));
        SafeArrayUnaccessData(array);
    }
    return array;
}

SAFEARRAY* TextArray(const std::vector<std::u16string>& texts) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    for (LONG i = 0; array != nullptr && i < static_cast<LONG>(texts.size()); ++i) {
        BSTR text = SysAllocStringU16(texts[static_cast<size_t>(i)]);
        // SafeArrayPutElement stores its own copy of the string, so the temporary one is freed on
        // every pass.
        SafeArrayPutElement(array, &i, text);
        SysFreeString(text);
    }
    return array;
}

void PutArray(VARIANT* out, VARTYPE vt, SAFEARRAY* array) {
    // The variant is initialised, not cleared: as a pure output it may hold garbage on entry. The
    // array passes to the caller with it.
    VariantInit(out);
    out->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    out->parray = array;
}

} // namespace

// ---- the chart's side ------------------------------------------------------------------------

HRESULT KvPlotvia::SetTimeTicks(const VARIANT& times, const VARIANT& labels) {
    // Everything is read and checked before the axis is touched, so a refused call leaves the
    // earlier ticks in place.
    std::vector<VARIANT> dates, texts;
    const bool read = ReadArray(times, VT_DATE, dates) && ReadArray(labels, VT_BSTR, texts) &&
                      dates.size() == texts.size();
    std::vector<std::pair<__int64, std::u16string>> ticks;
    for (size_t i = 0; read && i < dates.size(); ++i) {
        LONGLONG t = 0;
        // One date without a file time refuses the whole call: emptying ticks makes its size
        // differ from that of dates, which the test for valid picks up.
        if (!KvTimeCalc::DateToFileTime(dates[i].date, t)) {
            ticks.clear();
            break;
        }
        ticks.emplace_back(t, BstrToU16(texts[i].bstrVal));
    }
    const bool valid = read && ticks.size() == dates.size();
    // Both lists are cleared on success and failure alike, and only after the labels have been
    // copied into ticks.
    ClearAll(dates);
    ClearAll(texts);
    if (!valid)
        return E_INVALIDARG;
    // Hosts may pass instants in any order. The stable sort keeps equal instants in the order
    // given: 10:00 A, 09:00 B, 10:00 C becomes B, A, C.
    std::stable_sort(ticks.begin(), ticks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<__int64> instants;
    std::vector<std::u16string> words;
    for (auto& tick : ticks) {
        instants.push_back(tick.first);
        words.push_back(std::move(tick.second));
    }
    // The axis takes the ticks first, because PlaceTimeGridLines reads them back from it.
    m_xAxis.SetExplicitTicks(std::move(instants), std::move(words));
    PlaceTimeGridLines();
    return S_OK;
}

// The grid's vertical lines at the explicit ticks inside the time range, in the plot's logical x.
void KvPlotvia::PlaceTimeGridLines() {
    if (m_grid == nullptr)
        return;
    // Null and an empty list are different requests to the grid: null when explicit ticks are not
    // in force, an empty list when they are but none lies inside the range.
    if (!m_xAxis.ShowsExplicitTicks() || m_timeScale == nullptr) {
        m_grid->PlaceXLines(nullptr);
        return;
    }
    RECT logical{};
    m_grid->GetGridObject().GetLogicalRect(logical);
    const LONGLONG start = m_timeScale->GetStartFileTime();
    const LONGLONG stop = m_timeScale->GetStopFileTime();
    KvGridObject::Positions positions;
    // The condition stop > start also keeps the division away from zero. The instants are
    // subtracted as integers before they become doubles, since file times are too large for a
    // double to hold exactly. With logical x from 100 to 1100 and a range of one hour, a tick 15
    // minutes in lands at 100 + 1000 * 0.25 = 350.
    for (const __int64 t : m_xAxis.GetExplicitTicks())
        if (stop > start && t > start && t < stop) // the edges carry no line
            positions.push_back(logical.left +
                                static_cast<int>(static_cast<double>(logical.right - logical.left) *
                                                 static_cast<double>(t - start) /
                                                 static_cast<double>(stop - start)));
    m_grid->PlaceXLines(&positions);
    InvalidateChart();
}

// Axis 0 is the x axis and 1 upwards are the single value axes. The three arrays run in parallel:
// the same index means the same label.
HRESULT KvPlotvia::GetDrawnLabels(LONG axis, VARIANT* texts, VARIANT* positions, VARIANT* values) {
    if (texts == nullptr || positions == nullptr || values == nullptr)
        return E_POINTER;
    if (axis < 0)
        return E_INVALIDARG;
    std::vector<std::u16string> words;
    std::vector<double> ticks, numbers;
    KvMultiAxis& multi = axis == 0 ? m_xAxis : m_valueAxis;
    const bool timeAxis = multi.GetAxisKind() == KvMultiAxis::kTimeAxes;
    // Without a window or with the axis hidden the lists stay empty, and the host still receives
    // three arrays and S_OK.
    if (m_hWnd != nullptr && multi.IsVisible())
        for (const KvMultiAxis::DrawnLabel& label : multi.DrawnLabels()) {
            // Labels count value axes from 0, so a host's axis 2 matches label.axis 1. A number
            // beyond the last axis matches nothing and gives empty arrays.
            if (axis > 0 && label.axis != axis - 1)
                continue;
            words.push_back(label.text);
            ticks.push_back(label.tick);
            DATE date = 0;
            // Time labels carry file times, which hosts receive as dates; one that cannot be
            // converted is reported as 0.
            if (timeAxis && !KvTimeCalc::FileTimeToDate(static_cast<LONGLONG>(label.value), date))
                date = 0;
            numbers.push_back(timeAxis ? date : label.value);
        }
    PutArray(texts, VT_BSTR, TextArray(words));
    PutArray(positions, VT_R8, DoubleArray(ticks));
    PutArray(values, VT_R8, DoubleArray(numbers));
    return S_OK;
}

// ---- the interface ---------------------------------------------------------------------------

HRESULT KvPlotvia::XAxisTicks::SetTimeTicks(VARIANT Times, VARIANT Labels) {
    return Outer()->SetTimeTicks(Times, Labels);
}

HRESULT KvPlotvia::XAxisTicks::ClearTimeTicks() {
    // The grid is placed again after the ticks are dropped, or it would keep the lines last placed
    // for them.
    Outer()->m_xAxis.SetExplicitTicks({}, {});
    Outer()->PlaceTimeGridLines();
    return S_OK;
}

// Counts the ticks held, including those outside the current time range that have no gridline.
HRESULT KvPlotvia::XAxisTicks::get_TimeTickCount(LONG* pCount) {
    if (pCount == nullptr)
        return E_POINTER;
    *pCount = static_cast<LONG>(Outer()->m_xAxis.GetExplicitTicks().size());
    return S_OK;
}

HRESULT KvPlotvia::XAxisTicks::GetDrawnLabels(LONG Axis, VARIANT* Texts, VARIANT* Positions,
                                              VARIANT* Values) {
    return Outer()->GetDrawnLabels(Axis, Texts, Positions, Values);
}

HRESULT KvPlotvia::XAxisTicks::GetPlotRect(LONG* Left, LONG* Top, LONG* Right, LONG* Bottom) {
    // All four pointers are checked first, so a failing call writes none of them.
    if (Left == nullptr || Top == nullptr || Right == nullptr || Bottom == nullptr)
        return E_POINTER;
    const RECT r = Outer()->PlotClientRect();
    *Left = r.left;
    *Top = r.top;
    *Right = r.right;
    *Bottom = r.bottom;
    return S_OK;
}

// The x axis does the measuring, so the width is the one that axis would use for the text.
HRESULT KvPlotvia::XAxisTicks::GetTextWidth(BSTR Text, LONG* pWidth) {
    if (pWidth == nullptr)
        return E_POINTER;
    *pWidth = Outer()->m_xAxis.TextWidth(BstrToU16(Text));
    return S_OK;
}
