/*
 * Keeps sample records behind a reference count with copy on write: the owner gets a block to
 * change from Unshared, while readers keep theirs.
 */
#include "kvsamples/KvSampleBlock.h"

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

HRESULT KvSampleBlock::XBlock::GetRecords(const tagSampleStruct** ppRecords, LONG* pCount) {
    if (ppRecords == nullptr || pCount == nullptr)
        return E_POINTER;
    *ppRecords = Outer()->m_records.data();
    *pCount = static_cast<LONG>(Outer()->m_records.size());
    return S_OK;
}
