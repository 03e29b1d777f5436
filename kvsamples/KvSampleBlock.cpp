#include "kvsamples/KvSampleBlock.h"

KvSampleBlock* KvSampleBlock::Create() {
    return new KvSampleBlock;
}

KvSampleBlock* KvSampleBlock::Unshared() {
    if (m_refs.load() == 1)
        return this;
    KvSampleBlock* copy = new KvSampleBlock;
    try {
        copy->m_records = m_records;
    } catch (...) {
        copy->Release();
        throw;
    }
    Release();
    return copy;
}

HRESULT KvSampleBlock::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IKvSampleBlock) {
        *ppvObject = static_cast<IKvSampleBlock*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG KvSampleBlock::AddRef() {
    return ++m_refs;
}

ULONG KvSampleBlock::Release() {
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT KvSampleBlock::GetRecords(const tagSampleStruct** ppRecords, LONG* pCount) {
    if (ppRecords == nullptr || pCount == nullptr)
        return E_POINTER;
    *ppRecords = m_records.data();
    *pCount = static_cast<LONG>(m_records.size());
    return S_OK;
}
