#include "kvsamples/KvSampleBlock.h"

#include <algorithm>

KvSampleBlock::KvSampleBlock() {
    AddInterface<IKvSampleBlock>(&m_xBlock);
}

KvSampleBlock* KvSampleBlock::Unshared() {
    if (GetRefCount() == 1)
        return this;
    auto* copy = new KvSampleBlock;
    try {
        copy->m_records = m_records;
    } catch (...) {
        copy->ExternalRelease();
        throw;
    }
    // Let go only after the copy succeeded, so a throw costs the caller nothing.
    ExternalRelease();
    return copy;
}

KvSampleBlock* KvSampleBlock::Grown(std::size_t extra) {
    if (GetRefCount() == 1 || m_records.capacity() - m_records.size() >= extra)
        return this;
    auto* copy = new KvSampleBlock;
    try {
        // Room for as many again, so that a reader holding on to blocks makes the source copy
        // once per doubling, not once per record; the room's pages are taken as it fills.
        KvSampleRecords room{KvBulkAllocator<tagSampleStruct>(false)};
        room.reserve(std::max(2 * m_records.size(), m_records.size() + extra));
        room.assign(m_records.begin(), m_records.end());
        copy->m_records = std::move(room);
    } catch (...) {
        copy->ExternalRelease();
        throw;
    }
    ExternalRelease();
    return copy;
}

HRESULT KvSampleBlock::XBlock::GetRecords(const tagSampleStruct** ppRecords, LONG* pCount) {
    if (ppRecords == nullptr || pCount == nullptr)
        return E_POINTER;
    *ppRecords = Outer()->m_records.data();
    *pCount = static_cast<LONG>(Outer()->m_records.size());
    return S_OK;
}
