// A trend's copy of its source's samples, read-only for the trend. A source that shares its
// records (IKvSampleShare) lends its unchanging block, which costs neither memory nor time;
// any other source is copied into records of the trend's own, in one bulk read when the source
// offers it and sample by sample otherwise.
#pragma once

#include "kvsamples/KvSampleBlock.h"
#include "plotvia/IKvSampleSource.h"

#include <cstddef>

class KvSampleCopy {
public:
    KvSampleCopy() = default;
    ~KvSampleCopy() { Clear(); }
    KvSampleCopy(const KvSampleCopy&) = delete;
    KvSampleCopy& operator=(const KvSampleCopy&) = delete;

    // Replaces the copy with the source's first count samples (count as from GetCount). A
    // sample the source cannot give becomes a bad sample without a value.
    void Fill(IKvSampleSource* source, LONG count);
    // Takes the samples from size() up to count (as from GetCount) that the source added at its
    // end, without reading the others again: a shared block is borrowed again (the source grows
    // it in place or hands out a copy with the same first records), records of the trend's own
    // grow. data() may move. Nothing when count is not above size().
    void Extend(IKvSampleSource* source, LONG count);
    // Drops the samples; keepMemory holds on to the records' memory for a reload.
    void Clear(bool keepMemory = false);

    const tagSampleStruct* data() const { return m_data; }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const tagSampleStruct& operator[](std::size_t i) const { return m_data[i]; }
    const tagSampleStruct* begin() const { return m_data; }
    const tagSampleStruct* end() const { return m_data + m_count; }
    // True when the records are the source's shared block rather than the trend's own.
    bool IsShared() const { return m_shared != nullptr; }
    // For a pass over all records: asks for the memory half a page after record p, so that the
    // pass does not wait where the processor's own prefetching stops, at the end of each page.
    static void PrefetchAhead(const tagSampleStruct* p) {
        __builtin_prefetch(reinterpret_cast<const char*>(p) + 2048);
    }

private:
    bool Borrow(IKvSampleSource* source, LONG count);
    // Reads the samples from first up to count into m_own, which holds count records.
    bool ReadInBulk(IKvSampleSource* source, LONG first, LONG count);
    void ReadOneByOne(IKvSampleSource* source, LONG first, LONG count);

    KvSampleRecords m_own;
    IKvSampleBlock* m_shared = nullptr;
    const tagSampleStruct* m_data = nullptr;
    std::size_t m_count = 0;
};
