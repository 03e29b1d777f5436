// The records of a memory source, shared with its readers by reference count. The source changes
// the records only while it is their one holder; otherwise it first moves to a copy (Unshared).
// Records hold a number (VT_R8) or no value (VT_EMPTY), so they copy and free as plain bytes.
#pragma once

#include "kvsamples/IKvSampleSource.h"
#include "kvsamples/KvBulkAllocator.h"

#include <atomic>
#include <vector>

using KvSampleRecords = std::vector<tagSampleStruct, KvBulkAllocator<tagSampleStruct>>;

class KvSampleBlock final : public IKvSampleBlock {
public:
    // A new empty block with one reference, the caller's.
    static KvSampleBlock* Create();
    // This block when the caller holds its only reference; otherwise a new block holding a copy
    // of the records, which takes over the caller's reference (this one loses it). Throws
    // std::bad_alloc, leaving this block and the caller's reference as they were.
    KvSampleBlock* Unshared();

    const KvSampleRecords& Records() const { return m_records; }
    // For the one holder only (see Unshared).
    KvSampleRecords& Records() { return m_records; }

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetRecords(const tagSampleStruct** ppRecords, LONG* pCount) override;

private:
    KvSampleBlock() = default;
    ~KvSampleBlock() = default;

    std::atomic<ULONG> m_refs{1};
    KvSampleRecords m_records;
};
