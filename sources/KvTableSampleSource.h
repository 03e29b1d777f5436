// A sample source of one tag of a database table (KvTableReader), for every host of the chart.
// A trend on a time chart tells it its view (IKvSampleView) and gets only the samples its pixel
// columns show, read by the database for that view; a zoom or a new plot size asks again. Without
// a view it holds every sample of its range. A scooter's value comes from the table itself
// (GetSampleForTime asks the database for the samples around that time), so it is the value
// every sample would give. Values are written with the source's decimals and unit, as the
// memory source writes them.
//
// A source with an overview (SetOverview) holds, until its first view, its range reduced to
// evenly spaced columns instead of every sample.
//
// A deferred source (SetDeferred) holds only the first and the last sample of its range until
// it is let go: a host that lays a chart out before its plot has its final size reads the table
// once, for the final view.
#pragma once

#include "kvsamples/KvMemorySampleSource.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvSampleSource.h"
#include "plotvia/IKvSampleView.h"
#include "plotvia/IKvTableSampleSource.h"
#include "sources/KvTableReader.h"

#include <memory>
#include <string>
#include <vector>

class KvTableSampleSource : public CCmdTarget {
public:
    // ---- construction (the new object holds its creator's reference) -------------------------
    // A source of tag of reader's table over from..to (file times, inclusive); the reader is
    // shared with the other tags' sources.
    KvTableSampleSource(std::shared_ptr<KvTableReader> reader, KvTableLayout::Tag tag,
                        LONGLONG from, LONGLONG to);
    ~KvTableSampleSource() override;

    // ---- settings ------------------------------------------------------------------------------
    void SetDeferred(bool deferred) { m_deferred = deferred; }
    void SetOverview(LONG columns) { m_overview = columns; }
    void SetDecimals(LONG decimals) { m_memory->SetDecimals(decimals); }
    void SetUnit(std::u16string unit) { m_memory->SetUnit(std::move(unit)); }
    // Outages break the line (KvTableReader::Gaps); none unless set.
    void SetGaps(const KvGapBreaker::Rule& gaps) { m_gaps = gaps; }
    // Without the nearest sample on either side of the range, which a line reaches the plot's
    // edges through: the samples of an xy chart or a histogram are those of the range alone.
    void SetRangeOnly(bool rangeOnly) { m_rangeOnly = rangeOnly; }

    // ---- reading -----------------------------------------------------------------------------
    // Holds the samples of view (empty columns: every sample from..to), read from the table
    // unless they are held already. False with LastError when the table cannot be read (the
    // samples held stay).
    bool Serve(LONGLONG from, LONGLONG to, const std::vector<LONGLONG>& columns);
    const KvSampleRecords& Records();
    const std::string& LastError() const { return m_error; }
    // Outages that broke the line in the samples held.
    std::size_t Breaks() const { return m_breaks; }
    long long RowsFetched() const { return m_rowsFetched; }

    // ---- interfaces (no reference added) -----------------------------------------------------
    IKvSampleSource* SampleSource() { return &m_xSampleSource; }
    IKvTableSampleSource* TableSource() { return &m_xTableSource; }

private:
    struct View {
        bool held = false; // the samples held serve this view
        bool deferred = false;
        LONGLONG from = 0, to = 0;
        std::vector<LONGLONG> columns;
        bool operator==(const View& o) const {
            return held == o.held && deferred == o.deferred && from == o.from && to == o.to &&
                   columns == o.columns;
        }
    };
    // Makes sure some samples are held: those of the view asked for last, or every one.
    void Hold();
    bool Read(const View& view);

    class XSampleSource : public CInterfacePart<KvTableSampleSource, IKvSampleSource> {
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

    class XView : public CInterfacePart<KvTableSampleSource, IKvSampleView> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT SetView(LONGLONG from, LONGLONG to, LONG count, const LONGLONG* columns) override;
    } m_xView{this};

    class XShare : public CInterfacePart<KvTableSampleSource, IKvSampleShare> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT ShareSamples(IKvSampleBlock** ppBlock) override;
    } m_xShare{this};

    class XTableSource : public CInterfacePart<KvTableSampleSource, IKvTableSampleSource> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Tag(BSTR* pTag) override;
        HRESULT get_Decimals(LONG* pDecimals) override;
        HRESULT put_Decimals(LONG decimals) override;
        HRESULT get_Unit(BSTR* pUnit) override;
        HRESULT put_Unit(BSTR unit) override;
        HRESULT get_Count(LONG* pCount) override;
        HRESULT get_RowsFetched(double* pRows) override;
        HRESULT get_LastError(BSTR* pText) override;
    } m_xTableSource{this};

    std::shared_ptr<KvTableReader> m_reader;
    KvTableLayout::Tag m_tag;
    LONGLONG m_from;
    LONGLONG m_to;
    bool m_deferred = false;
    bool m_rangeOnly = false;
    LONG m_overview = 0;
    bool m_viewed = false; // a view was asked for
    KvGapBreaker::Rule m_gaps;
    View m_held;   // what the samples held serve
    View m_wanted; // what the last view asked for (a deferred source holds it back)
    // The samples held, with their formatting: shared with readers like a memory source's.
    KvMemorySampleSource* m_memory;
    std::string m_error;
    long long m_rowsFetched = 0;
    std::size_t m_breaks = 0;
};
