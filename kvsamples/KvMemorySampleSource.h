// A sample source held in memory: a host (or the CSV reader) fills it, a trend reads it.
// Answers IKvMemorySampleSource (its identity and IDispatch), IKvSampleSource and its
// extensions IKvSampleBulkRead and IKvSampleShare. The samples are kept as the records a reader
// gets, in a block the source shares with readers instead of copying it for each of them.
// Readers connected to its IKvSampleSourceEvents hear of every change: samples added at the end
// (which a reader takes without reading the others again) or any other change.
#pragma once

#include "kvsamples/KvSampleBlock.h"
#include "kvsamples/KvSampleTypes.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvMemorySampleSource.h"
#include "plotvia/IKvSampleSource.h"
#include "plotvia/IKvSampleSourceEvents.h"

#include <functional>
#include <string>
#include <vector>

class COleObjectFactory;

class KvMemorySampleSource : public CCmdTarget {
public:
    // ---- construction (the new object holds its creator's reference) -------------------------
    KvMemorySampleSource();
    ~KvMemorySampleSource() override;
    // A source holding the tag's records and unit (as the CSV reader gives them: in time
    // order, with their value range), as IKvSampleSource with one reference. The records move
    // into the source without a copy.
    static HRESULT CreateForTag(KvTagSamples&& tag, IKvSampleSource** ppSource);
    static HRESULT Create(std::vector<KvSample> samples, IKvSampleSource** ppSource);
    // The class factory of "Norvane.SampleSource.1", known to the process from the first call on.
    static COleObjectFactory& Factory();

    // ---- filling -----------------------------------------------------------------------------
    void Reserve(std::size_t count) { Writable().reserve(count); }
    // Keeps time order: a sample earlier than the last one is inserted after the samples of its
    // time.
    void Append(const KvSample& sample);
    // Adds count records at the end that fill writes in place, as AssignRecords does; readers
    // hear of them once. Records earlier than the last one held are merged in time order (stable),
    // which readers hear of as a change. When fill answers false or throws, the samples held
    // stay as they were.
    using RecordFill =
        std::function<bool(tagSampleStruct* records, std::size_t first, std::size_t n)>;
    bool AppendRecords(std::size_t count, const RecordFill& fill);
    // Replaces the samples; sorted by time (stable) when they are not in order.
    void Assign(std::vector<KvSample> samples);
    // Replaces the samples by count records that fill writes in place, every field of each (a
    // value is VT_R8 or VT_EMPTY), for hosts that hold samples as columns and would otherwise
    // build them one by one. fill(records, first, n) writes the n records from index first on,
    // records pointing at the first of them; it is called for consecutive runs. Records out of
    // time order are sorted (stable). When fill answers false or throws, the samples held stay
    // as they were (false, or the exception). Throws std::bad_alloc likewise. parallel: a large
    // count is filled by several threads at once, each taking consecutive runs of its own part;
    // fill must then be safe to call from them (and where it notes a failure, note it so).
    bool AssignRecords(std::size_t count, const RecordFill& fill, bool parallel = false);
    // Replaces the samples by the tag's records (in time order, with their value range).
    void Adopt(KvTagSamples&& tag);
    void ClearSamples();

    // ---- reading -----------------------------------------------------------------------------
    const KvSampleRecords& Records() const { return m_block->Records(); }
    // The sample describing time: see IKvSampleSource::GetSampleForTime. False when none does.
    bool SampleForTime(LONGLONG time, bool interpolate, KvSample& out) const;
    // 1-based position of the nearest sample (the earlier on a tie); 0 when empty.
    LONG PositionForTime(LONGLONG time) const;
    double MinValue() const;
    double MaxValue() const;
    // The number with Decimals() decimals, the user's decimal separator and " unit" when set.
    bool FormatNumber(const VARIANT& value, std::u16string& text) const;

    LONG Decimals() const { return m_decimals; }
    void SetDecimals(LONG decimals) { m_decimals = decimals; }
    const std::u16string& Unit() const { return m_unit; }
    void SetUnit(std::u16string unit) { m_unit = std::move(unit); }

    // ---- interfaces (no reference added) ------------------------------------------------------
    IKvSampleSource* SampleSource() { return &m_xSampleSource; }
    IKvMemorySampleSource* MemorySource() { return &m_xMemorySource; }

private:
    // A new source filled by fill, as IKvSampleSource with one reference; E_OUTOFMEMORY when
    // fill runs out of memory.
    static HRESULT CreateFilled(const std::function<void(KvMemorySampleSource&)>& fill,
                                IKvSampleSource** ppSource);
    static void ToRecord(const KvSample& sample, tagSampleStruct& record);
    static KvSample FromRecord(const tagSampleStruct& record);
    // The records to change: the block of their own when readers still hold the current one.
    KvSampleRecords& Writable();
    void Replace(KvSampleBlock* block);
    void Widen(const KvSample& sample);
    // Fills records[from, from + count) a run at a time, widening the value range; false when
    // fill fails. sorted turns false when the records are out of order, among themselves or
    // after records[from - 1].
    bool FillRuns(KvSampleRecords& records, std::size_t from, std::size_t count,
                  const RecordFill& fill, bool& sorted);
    // Tell the connected readers.
    void FireAppended(std::size_t first, std::size_t count);
    void FireChanged();
    // Copies the samples into records and widens the value range; false when they are out of
    // time order.
    bool CopyInOrder(const std::vector<KvSample>& samples, KvSampleRecords& records);

    class XSampleSource : public CInterfacePart<KvMemorySampleSource, IKvSampleSource> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT GetCount(LONG* pCount) override;
        HRESULT GetItem(LONG position, tagSampleStruct* pSample) override;
        HRESULT GetSampleForTime(LONGLONG time, VARIANT_BOOL interpolate,
                                 tagSampleStruct* pSample) override;
        HRESULT GetPositionForTime(LONGLONG time, LONG* pPosition) override;
        HRESULT GetMinValue(double* pValue) override;
        HRESULT GetMaxValue(double* pValue) override;
        HRESULT GetSample(LONG index, tagSampleStruct* pSample) override;
        HRESULT FormatValue(VARIANT value, BSTR* pText) override;
    } m_xSampleSource{this};

    class XBulkRead : public CInterfacePart<KvMemorySampleSource, IKvSampleBulkRead> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT GetSamples(LONG first, LONG count, tagSampleStruct* pSamples) override;
    } m_xBulkRead{this};

    class XShare : public CInterfacePart<KvMemorySampleSource, IKvSampleShare> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT ShareSamples(IKvSampleBlock** ppBlock) override;
    } m_xShare{this};

    class XMemorySource : public CInterfacePart<KvMemorySampleSource, IKvMemorySampleSource> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Count(LONG* pCount) override;
        HRESULT get_Decimals(LONG* pDecimals) override;
        HRESULT put_Decimals(LONG decimals) override;
        HRESULT get_Unit(BSTR* pUnit) override;
        HRESULT put_Unit(BSTR unit) override;
        HRESULT Add(DATE time, VARIANT value, LONG quality) override;
        HRESULT AddFileTime(LONGLONG fileTime, VARIANT value, LONG quality) override;
        HRESULT Clear() override;
        HRESULT ValueAt(DATE time, VARIANT_BOOL interpolate, VARIANT* pValue) override;
        HRESULT PositionForTime(DATE time, LONG* pPosition) override;
        HRESULT get_MinValue(double* pValue) override;
        HRESULT get_MaxValue(double* pValue) override;
        HRESULT FormatValue(VARIANT value, BSTR* pText) override;
        HRESULT LoadCsv(BSTR path, BSTR tag, LONG* pCount) override;
        HRESULT get_LastError(BSTR* pText) override;
        HRESULT get_SampleTime(LONG position, DATE* pTime) override;
        HRESULT get_SampleValue(LONG position, VARIANT* pValue) override;
        HRESULT get_SampleQuality(LONG position, LONG* pQuality) override;
    } m_xMemorySource{this};

    CConnectionPoint m_xEventsPoint{this, IID_IKvSampleSourceEvents};
    KvSampleBlock* m_block = new KvSampleBlock; // one reference, the source's
    double m_minValue = 1.7976931348623157e308; // smallest valid value, or the no-data pair
    double m_maxValue = -1.7976931348623157e308;
    LONG m_decimals = 2;
    std::u16string m_unit;
    std::string m_lastError;
};
