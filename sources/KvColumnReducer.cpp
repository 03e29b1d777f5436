/*
 * Thins a time-ordered stream of samples into m_out. Add and AddColumn first let BreakBefore
 * insert the breaks of an outage, then fill the Piece, which Close writes out when the column
 * changes, a bad sample arrives or Finish is called. Good samples inside a column reach m_out only
 * through Close, so Finish has to follow the last input. m_starts and m_out are references and
 * must outlive the reducer.
 */
#include "sources/KvColumnReducer.h"

#include <algorithm>
#include <cmath>

KvColumnReducer::KvColumnReducer(const std::vector<LONGLONG>& starts, KvSampleRecords& out)
    : m_starts(starts), m_out(out) {}

bool KvColumnReducer::IsGood(const tagSampleStruct& sample) {
    return sample.isValid != 0 && sample.value.vt == VT_R8 && std::isfinite(sample.value.dblVal);
}

long KvColumnReducer::ColumnOf(const std::vector<LONGLONG>& starts, LONGLONG time) {
    // upper_bound finds the first start after time, and the column is the one before it: for
    // starts 0, 10, 20 and time 10 it points at 20, which gives 1.
    const auto it = std::upper_bound(starts.begin(), starts.end(), time);
    return static_cast<long>(it - starts.begin()) - 1;
}

// Columns are passed in order, so the next start is usually the one to look at.
long KvColumnReducer::Advance(LONGLONG time) {
    const long count = static_cast<long>(m_starts.size());
    if (m_column + 1 < count && time >= m_starts[static_cast<size_t>(m_column + 1)]) {
        // With starts 0, 10, 20 and column 0, time 12 takes the single step to 1, while time 25 is
        // beyond the next column too and is searched for, giving 2.
        if (m_column + 2 >= count || time < m_starts[static_cast<size_t>(m_column + 2)])
            ++m_column;
        else
            m_column = ColumnOf(m_starts, time);
    }
    return m_column;
}

void KvColumnReducer::Emit(const tagSampleStruct& sample) {
    m_out.push_back(sample);
}

// The piece's samples in time order, each once: the first, the extremes, the last.
void KvColumnReducer::Close() {
    if (!m_piece.open)
        return;
    Piece& p = m_piece;
    p.open = false;
    Emit(p.first);
    const tagSampleStruct* inner[2] = {&p.smallest, &p.largest};
    // Keeps the output in time order. On equal times, as AddColumn makes them, the smallest goes
    // first.
    if (inner[1]->time < inner[0]->time)
        std::swap(inner[0], inner[1]);
    const tagSampleStruct* previous = &p.first;
    auto same = [](const tagSampleStruct& a, const tagSampleStruct& b) {
        return a.time == b.time && a.value.dblVal == b.value.dblVal;
    };
    for (const tagSampleStruct* s : inner) {
        // In a rising run 1, 2, 3 the smallest is the first sample and the largest is the last, so
        // only two samples are written.
        if (same(*s, *previous) || same(*s, p.last))
            continue;
        Emit(*s);
        previous = s;
    }
    if (!same(p.last, p.first))
        Emit(p.last);
}

void KvColumnReducer::BreakBefore(const tagSampleStruct& next) {
    if (!m_hasLast)
        return;
    tagSampleStruct between[2];
    const int n = KvGapBreaker::Between(m_gaps, m_last, next, between);
    // Goes to Take rather than Add, so that m_last stays the last sample handed in and no outage
    // is looked for around the breaks themselves.
    for (int i = 0; i < n; ++i)
        Take(between[i]);
}

void KvColumnReducer::Add(const tagSampleStruct& sample) {
    BreakBefore(sample);
    Take(sample);
    m_last = sample;
    m_hasLast = true;
}

void KvColumnReducer::Take(const tagSampleStruct& sample) {
    const long column = Advance(sample.time);
    const bool good = IsGood(sample);
    if (!good) {
        Close();
        // True unless the sample before was bad as well; m_any covers a stream that begins with a
        // bad sample.
        if (m_previousGood || !m_any)
            Emit(sample); // the first of a run of bad samples breaks the line
        m_previousGood = false;
        m_any = true;
        return;
    }
    if (column < 0) { // before the columns: kept as it is
        Close();
        Emit(sample);
        m_previousGood = true;
        m_any = true;
        return;
    }
    Piece& p = m_piece;
    if (p.open && p.column != column)
        Close();
    if (!p.open) {
        p.open = true;
        p.column = column;
        p.first = p.last = p.smallest = p.largest = sample;
    } else {
        p.last = sample;
        // Strict comparisons keep the earliest of equal extremes. IsGood has already ruled out
        // NaN, which would compare false here.
        if (sample.value.dblVal < p.smallest.value.dblVal)
            p.smallest = sample;
        if (sample.value.dblVal > p.largest.value.dblVal)
            p.largest = sample;
    }
    m_previousGood = true;
    m_any = true;
}

void KvColumnReducer::AddColumn(const tagSampleStruct& first, const tagSampleStruct& last,
                                double smallest, double largest) {
    BreakBefore(first);
    m_last = last;
    m_hasLast = true;
    // Needed even when BreakBefore added nothing: a piece still open would be overwritten below
    // without having been written out.
    Close();
    const long column = Advance(first.time);
    Piece& p = m_piece;
    p.open = true;
    p.column = column;
    p.first = first;
    p.last = last;
    p.smallest = first;
    p.smallest.value.dblVal = smallest;
    p.largest = first;
    p.largest.value.dblVal = largest;
    Advance(last.time);
    Close();
    m_previousGood = true;
    m_any = true;
}

void KvColumnReducer::Finish() {
    Close();
}
