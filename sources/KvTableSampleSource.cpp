/*
 * Answers the chart's sample interfaces from a memory source that is filled from a database table
 * on demand. Calls that need samples go through Hold, which compares the view wanted with the view
 * held and calls Read only when they differ; Read replaces the memory source's records, and the
 * call is then passed on to that source. SetView changes the wanted view through Serve. A lookup
 * by time asks the table directly and turns to the samples held only when that query fails.
 * Decimals, unit and text formatting belong to the memory source and cause no read.
 */
#include "sources/KvTableSampleSource.h"

#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "platform/sys/WideText.h"
#include "plotvia/OleAuto.h"

#include <algorithm>
#include <cfloat>

namespace {

// A property that can be written appears twice under one id, once for its getter and once for its
// setter.
const CDispInterface
    kvTableSampleSourceTable(IID_IKvTableSampleSource, u"IKvTableSampleSource",
                             {
                                 DispGet(1, u"Tag", &IKvTableSampleSource::get_Tag),
                                 DispGet(2, u"Decimals", &IKvTableSampleSource::get_Decimals),
                                 DispPut(2, u"Decimals", &IKvTableSampleSource::put_Decimals),
                                 DispGet(3, u"Unit", &IKvTableSampleSource::get_Unit),
                                 DispPut(3, u"Unit", &IKvTableSampleSource::put_Unit),
                                 DispGet(4, u"Count", &IKvTableSampleSource::get_Count),
                                 DispGet(5, u"RowsFetched", &IKvTableSampleSource::get_RowsFetched),
                                 DispGet(6, u"LastError", &IKvTableSampleSource::get_LastError),
                             });

// The type is checked as well as the validity because TagOf reads dblVal, which holds the value
// only for VT_R8.
bool IsDrawn(const tagSampleStruct& s) {
    return s.isValid != 0 && s.value.vt == VT_R8;
}

// The records as a memory source keeps them: with their range of drawn values.
KvTagSamples TagOf(KvSampleRecords&& records) {
    KvTagSamples tag;
    // The range has to be taken before the records are moved into the tag, as the move gives their
    // contents away.
    for (const tagSampleStruct& s : records)
        if (IsDrawn(s)) {
            tag.minValue = std::min(tag.minValue, s.value.dblVal);
            tag.maxValue = std::max(tag.maxValue, s.value.dblVal);
        }
    tag.records = std::move(records);
    return tag;
}

} // namespace

KvTableSampleSource::KvTableSampleSource(std::shared_ptr<KvTableReader> reader,
                                         KvTableLayout::Tag tag, LONGLONG from, LONGLONG to)
    : m_reader(std::move(reader)), m_tag(std::move(tag)), m_from(from), m_to(to),
      m_memory(new KvMemorySampleSource) {
    // Paired with AfxOleUnlockApp in the destructor, so the application stays locked as long as a
    // source exists.
    AfxOleLockApp();
    AddInterface<IKvTableSampleSource>(&m_xTableSource);
    AddInterface<IDispatch>(&m_xTableSource);
    AddInterface<IKvSampleSource>(&m_xSampleSource);
    AddInterface<IKvSampleView>(&m_xView);
    AddInterface<IKvSampleShare>(&m_xShare);
    // Until SetView is called, the wanted view is the whole range without columns, which Read
    // takes as every sample.
    m_wanted.from = from;
    m_wanted.to = to;
}

KvTableSampleSource::~KvTableSampleSource() {
    // Gives up the reference held since the constructor created the memory source.
    m_memory->ExternalRelease();
    AfxOleUnlockApp();
}

// ---- reading ----------------------------------------------------------------------------------

bool KvTableSampleSource::Read(const View& view) {
    KvSampleRecords records;
    std::string error;
    // The reader is shared with other tags' sources and counts for all of them, so this source
    // adds only the difference made by its own read, a failed one included.
    const long long before = m_reader->RowsFetched();
    bool read = false;
    std::size_t breaks = 0;
    if (view.deferred) {
        // The first and the last sample of the range stand in until the real view.
        tagSampleStruct s{}, t{};
        bool hasS = false, hasT = false;
        // ReadAround returns the first sample strictly after a time, so asking at from - 1
        // includes one exactly at from: with from = 100 it asks around 99 and can get the sample
        // at 100.
        read = m_reader->ReadAround(m_tag, view.from - 1, t, hasT, s, hasS, error);
        if (read && hasS)
            records.push_back(s);
        read = read && m_reader->ReadAround(m_tag, view.to, s, hasS, t, hasT, error);
        // With a single sample in the range both queries return the same one; the time comparison
        // keeps it from being stored twice.
        if (read && hasS && (records.empty() || s.time > records.back().time))
            records.push_back(s);
    } else if (view.columns.empty()) {
        read = m_reader->ReadAll(m_tag, view.from, view.to, m_gaps, records, error, &breaks);
        // ReadAll also returns the nearest neighbour on either side; both are dropped here when
        // only the range itself counts.
        if (read && m_rangeOnly)
            std::erase_if(records, [&](const tagSampleStruct& r) {
                return r.time < view.from || r.time > view.to;
            });
    } else {
        read = m_reader->ReadReduced(m_tag, view.from, view.to, view.columns, m_gaps, records,
                                     error, &breaks);
    }
    m_rowsFetched += m_reader->RowsFetched() - before;
    if (!read) {
        m_error = error;
        return false;
    }
    // From here on the read has succeeded. A failure returns before this point and leaves the
    // records, the break count and m_held as they were, so a later Hold for the same view tries
    // again.
    m_error.clear();
    m_breaks = breaks;
    m_memory->Adopt(TagOf(std::move(records)));
    m_held = view;
    m_held.held = true;
    return true;
}

// Read's result is not passed on: callers go on with the samples held, and m_error tells of the
// failure.
void KvTableSampleSource::Hold() {
    View wanted = m_wanted;
    if (!m_viewed && m_overview > 0 && m_to > m_from) {
        // Range 0..1000 with 4 columns gives a step of 250 and the starts 0, 250, 500, 750. In a
        // range shorter than the column count starts coincide after truncation, so repeats are
        // skipped: 0..2 with 4 columns gives 0, 0, 1, 1 and keeps 0, 1.
        const double step = static_cast<double>(m_to - m_from) / static_cast<double>(m_overview);
        wanted.columns.clear();
        for (LONG k = 0; k < m_overview; ++k) {
            const LONGLONG start = m_from + static_cast<LONGLONG>(step * static_cast<double>(k));
            if (wanted.columns.empty() || start > wanted.columns.back())
                wanted.columns.push_back(start);
        }
    }
    wanted.deferred = m_deferred;
    wanted.held = true;
    if (!m_held.held || (!(m_held == wanted) && !(m_deferred && m_held.deferred)))
        Read(wanted);
}

// True only when the view held has changed without an error. False covers an unchanged view as
// well as an error, so SetView looks at m_error to tell them apart. m_viewed is never reset, which
// ends the overview for good.
bool KvTableSampleSource::Serve(LONGLONG from, LONGLONG to, const std::vector<LONGLONG>& columns) {
    m_viewed = true;
    m_wanted.from = from;
    m_wanted.to = to;
    m_wanted.columns = columns;
    const View before = m_held;
    Hold();
    return m_error.empty() && !(before == m_held);
}

const KvSampleRecords& KvTableSampleSource::Records() {
    Hold();
    return m_memory->Records();
}

// ---- IKvSampleSource --------------------------------------------------------------------------

HRESULT KvTableSampleSource::XSampleSource::GetCount(LONG* pCount) {
    if (!pCount)
        return E_POINTER;
    *pCount = static_cast<LONG>(Outer()->Records().size());
    return S_OK;
}

HRESULT KvTableSampleSource::XSampleSource::GetItem(LONG position, tagSampleStruct* pSample) {
    Outer()->Hold();
    return Outer()->m_memory->SampleSource()->GetItem(position, pSample);
}

HRESULT KvTableSampleSource::XSampleSource::GetSample(LONG index, tagSampleStruct* pSample) {
    Outer()->Hold();
    return Outer()->m_memory->SampleSource()->GetSample(index, pSample);
}

// The samples around the time from the table, so that the value is that of every sample; the
// samples held answer when the table cannot.
HRESULT KvTableSampleSource::XSampleSource::GetSampleForTime(LONGLONG time,
                                                             VARIANT_BOOL interpolate,
                                                             tagSampleStruct* pSample) {
    if (!pSample)
        return E_POINTER;
    KvTableSampleSource* self = Outer();
    tagSampleStruct before{}, after{};
    bool hasBefore = false, hasAfter = false;
    std::string error;
    // Runs without Hold, so a lookup alone does not load the view. The error stays local and does
    // not reach LastError.
    if (!self->m_reader->ReadAround(self->m_tag, time, before, hasBefore, after, hasAfter, error)) {
        self->Hold();
        return self->m_memory->SampleSource()->GetSampleForTime(time, interpolate, pSample);
    }
    KvTagSamples around;
    if (hasBefore)
        around.records.push_back(before);
    if (hasAfter)
        around.records.push_back(after);
    // A temporary memory source over at most two samples applies the same lookup and interpolation
    // as the one held.
    auto* local = new KvMemorySampleSource;
    local->Adopt(TagOf(std::move(around.records)));
    const HRESULT hr = local->SampleSource()->GetSampleForTime(time, interpolate, pSample);
    local->ExternalRelease();
    return hr;
}

HRESULT KvTableSampleSource::XSampleSource::GetPositionForTime(LONGLONG time, LONG* pPosition) {
    Outer()->Hold();
    return Outer()->m_memory->SampleSource()->GetPositionForTime(time, pPosition);
}

HRESULT KvTableSampleSource::XSampleSource::GetMinValue(double* pValue) {
    Outer()->Hold();
    return Outer()->m_memory->SampleSource()->GetMinValue(pValue);
}

HRESULT KvTableSampleSource::XSampleSource::GetMaxValue(double* pValue) {
    Outer()->Hold();
    return Outer()->m_memory->SampleSource()->GetMaxValue(pValue);
}

// Formatting needs no samples, so there is no Hold here.
HRESULT KvTableSampleSource::XSampleSource::FormatValue(VARIANT value, BSTR* pText) {
    return Outer()->m_memory->SampleSource()->FormatValue(value, pText);
}

// ---- IKvSampleView ------------------------------------------------------------------------------

HRESULT KvTableSampleSource::XView::SetView(LONGLONG from, LONGLONG to, LONG count,
                                            const LONGLONG* columns) {
    if (count > 0 && columns == nullptr)
        return E_POINTER;
    // The null check above must come first, since columns[0] is read here. Starts must begin at
    // from, rise strictly and not pass to: for 0..100, the starts 0, 50, 100 are accepted and 0,
    // 50, 50 refused. A count of 0 asks for every sample.
    if (to < from || count < 0 || (count > 0 && columns[0] != from))
        return E_INVALIDARG;
    for (LONG i = 1; i < count; ++i)
        if (columns[i] <= columns[i - 1] || columns[i] > to)
            return E_INVALIDARG;
    KvTableSampleSource* self = Outer();
    std::vector<LONGLONG> starts(columns, columns + count);
    const bool changed = self->Serve(from, to, starts);
    if (!self->m_error.empty())
        return E_FAIL;
    return changed ? S_OK : S_FALSE;
}

// ---- IKvSampleShare -----------------------------------------------------------------------------

HRESULT KvTableSampleSource::XShare::ShareSamples(IKvSampleBlock** ppBlock) {
    Outer()->Hold();
    IKvSampleShare* share = nullptr;
    // QueryInterface adds a reference, which is released below once the block has been handed out.
    HRESULT hr = Outer()->m_memory->SampleSource()->QueryInterface(
        IID_IKvSampleShare, reinterpret_cast<void**>(&share));
    if (FAILED(hr))
        return hr;
    hr = share->ShareSamples(ppBlock);
    share->Release();
    return hr;
}

// ---- IKvTableSampleSource -----------------------------------------------------------------------

HRESULT KvTableSampleSource::XTableSource::get_Tag(BSTR* pTag) {
    if (!pTag)
        return E_POINTER;
    *pTag = SysAllocStringU16(WideFromUtf8(Outer()->m_tag.name));
    return S_OK;
}

HRESULT KvTableSampleSource::XTableSource::get_Decimals(LONG* pDecimals) {
    if (!pDecimals)
        return E_POINTER;
    *pDecimals = Outer()->m_memory->Decimals();
    return S_OK;
}

HRESULT KvTableSampleSource::XTableSource::put_Decimals(LONG decimals) {
    return Outer()->m_memory->MemorySource()->put_Decimals(decimals);
}

HRESULT KvTableSampleSource::XTableSource::get_Unit(BSTR* pUnit) {
    return Outer()->m_memory->MemorySource()->get_Unit(pUnit);
}

HRESULT KvTableSampleSource::XTableSource::put_Unit(BSTR unit) {
    return Outer()->m_memory->MemorySource()->put_Unit(unit);
}

HRESULT KvTableSampleSource::XTableSource::get_Count(LONG* pCount) {
    return Outer()->m_xSampleSource.GetCount(pCount);
}

// Counts the rows of Read only, not those of lookups by time. A double carries counts beyond the
// range of a LONG.
HRESULT KvTableSampleSource::XTableSource::get_RowsFetched(double* pRows) {
    if (!pRows)
        return E_POINTER;
    *pRows = static_cast<double>(Outer()->m_rowsFetched);
    return S_OK;
}

HRESULT KvTableSampleSource::XTableSource::get_LastError(BSTR* pText) {
    if (!pText)
        return E_POINTER;
    *pText = SysAllocStringU16(WideFromUtf8(Outer()->m_error));
    return S_OK;
}
