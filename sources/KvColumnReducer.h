// Reduces the samples of one tag, read in time order, to those that decide how its trend line
// looks on a plot of pixel columns. A trend line through a column of samples paints, in that
// column, every row between the lowest and the highest of them, joined to the neighbouring
// columns by the first and the last; a sample without a good value breaks the line, and the
// chart marks the good samples on either side of the break. So per column and unbroken run of
// good samples the first and the last sample, the smallest and the largest value give the same
// pixels as all of them, and of a run of bad samples its first one does.
//
// The columns start at ascending file times (the first one also starts the range); a sample
// before the first start belongs to no column and is kept as it is. Outages (KvGapBreaker) break
// the line between consecutive samples as they come.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "sources/KvGapBreaker.h"

#include <vector>

class KvColumnReducer {
public:
    // ---- construction ----------------------------------------------------------------------
    // starts: the ascending file times at which the columns begin; out receives the kept
    // samples in time order (appended).
    KvColumnReducer(const std::vector<LONGLONG>& starts, KvSampleRecords& out);
    void SetGaps(const KvGapBreaker::Rule& rule) { m_gaps = rule; }

    // ---- input ------------------------------------------------------------------------------
    // The next sample in time order (a record as a source hands it out: a VT_R8 or empty value,
    // isValid set when the chart draws it).
    void Add(const tagSampleStruct& sample);
    // What one column holds when its samples are all good, follow each other without an outage
    // and are known only by their aggregates: its first and last sample and its smallest and
    // largest value, which are kept at the time of the first sample (where in the column they
    // lie does not change the picture). The column must follow every sample added so far.
    void AddColumn(const tagSampleStruct& first, const tagSampleStruct& last, double smallest,
                   double largest);
    // Emits what is still held. Call once at the end.
    void Finish();

    // A sample the chart draws: valid with a finite number.
    static bool IsGood(const tagSampleStruct& sample);
    // The column of a time: the index of the last start at or before it, -1 before the first.
    static long ColumnOf(const std::vector<LONGLONG>& starts, LONGLONG time);

private:
    // The unbroken run of good samples within one column that is being read.
    struct Piece {
        bool open = false;
        long column = -1;
        tagSampleStruct first{}, last{}, smallest{}, largest{};
    };
    void Close();
    void Emit(const tagSampleStruct& sample);
    void Take(const tagSampleStruct& sample);
    // The breaks of an outage between the last sample and next.
    void BreakBefore(const tagSampleStruct& next);
    long Advance(LONGLONG time);

    const std::vector<LONGLONG>& m_starts;
    KvSampleRecords& m_out;
    long m_column = -1; // of the last sample read
    bool m_any = false;
    bool m_previousGood = false;
    Piece m_piece;
    KvGapBreaker::Rule m_gaps;
    bool m_hasLast = false;
    tagSampleStruct m_last{}; // the last sample taken, for outages
};
