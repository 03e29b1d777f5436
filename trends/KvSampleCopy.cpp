#include "trends/KvSampleCopy.h"

#include "platform/ole/VarTypeSize.h"
#include "plotvia/OleAuto.h"

namespace {

// Values without anything to free: numbers, dates, booleans, errors, empty and null. Clearing
// them one by one would cost a call per sample.
bool HoldsPlainValue(const tagSampleStruct& s) {
    const VARTYPE vt = s.value.vt;
    return vt == VT_EMPTY || vt == VT_NULL || VarTypeScalarSize(vt) > 0;
}

} // namespace

void KvSampleCopy::Fill(IKvSampleSource* source, LONG count) {
    const auto wanted = static_cast<std::size_t>(count > 0 ? count : 0);
    // A reload of about the same size reuses the records' memory: fresh memory costs more to
    // fault in than the copy itself.
    const bool reuse = wanted > 0 && wanted <= m_own.capacity() && wanted >= m_own.capacity() / 2;
    Clear(reuse);
    if (wanted == 0)
        return;
    if (Borrow(source, count)) {
        KvSampleRecords().swap(m_own);
        return;
    }
    m_own.resize(wanted); // each element is written below
    if (!ReadInBulk(source, 0, count))
        ReadOneByOne(source, 0, count);
    m_data = m_own.data();
    m_count = m_own.size();
}

void KvSampleCopy::Extend(IKvSampleSource* source, LONG count) {
    const auto wanted = static_cast<std::size_t>(count > 0 ? count : 0);
    if (wanted <= m_count)
        return;
    if (m_count == 0) {
        Fill(source, count);
        return;
    }
    if (m_shared != nullptr) {
        IKvSampleBlock* held = m_shared; // its records stay valid until it is released
        m_shared = nullptr;
        const std::size_t had = m_count;
        if (Borrow(source, count)) {
            held->Release();
            return;
        }
        // The source no longer lends its records: the copy becomes the trend's own.
        try {
            m_own.reserve(wanted);
            m_own.assign(m_data, m_data + had);
        } catch (...) {
            m_shared = held;
            m_count = had;
            throw;
        }
        held->Release();
        m_count = had;
    }
    const std::size_t from = m_count;
    m_own.resize(wanted); // the new elements are written below
    if (!ReadInBulk(source, static_cast<LONG>(from), count))
        ReadOneByOne(source, static_cast<LONG>(from), count);
    m_data = m_own.data();
    m_count = wanted;
}

void KvSampleCopy::Clear(bool keepMemory) {
    if (m_shared != nullptr)
        m_shared->Release(); // shared records are never cleared: the source owns their values
    m_shared = nullptr;
    for (tagSampleStruct& s : m_own)
        if (!HoldsPlainValue(s))
            VariantClear(&s.value);
    if (keepMemory)
        m_own.clear();
    else
        KvSampleRecords().swap(m_own);
    m_data = nullptr;
    m_count = 0;
}

// The source's shared block, when it offers one of the expected size.
bool KvSampleCopy::Borrow(IKvSampleSource* source, LONG count) {
    IKvSampleShare* share = nullptr;
    if (FAILED(source->QueryInterface(IID_IKvSampleShare, reinterpret_cast<void**>(&share))) ||
        share == nullptr)
        return false;
    IKvSampleBlock* block = nullptr;
    const HRESULT hr = share->ShareSamples(&block);
    share->Release();
    const tagSampleStruct* records = nullptr;
    LONG held = 0;
    if (FAILED(hr) || block == nullptr || FAILED(block->GetRecords(&records, &held)) ||
        held != count) {
        if (block != nullptr)
            block->Release();
        return false;
    }
    m_shared = block;
    m_data = records;
    m_count = static_cast<std::size_t>(count);
    return true;
}

// All samples in one call, when the source offers the bulk read.
bool KvSampleCopy::ReadInBulk(IKvSampleSource* source, LONG first, LONG count) {
    IKvSampleBulkRead* bulk = nullptr;
    if (FAILED(source->QueryInterface(IID_IKvSampleBulkRead, reinterpret_cast<void**>(&bulk))) ||
        bulk == nullptr)
        return false;
    const bool read = SUCCEEDED(bulk->GetSamples(first, count - first, m_own.data() + first));
    bulk->Release();
    return read;
}

void KvSampleCopy::ReadOneByOne(IKvSampleSource* source, LONG first, LONG count) {
    for (LONG i = first; i < count; ++i) {
        tagSampleStruct& sample = m_own[static_cast<std::size_t>(i)];
        if (FAILED(source->GetSample(i, &sample)))
            sample = tagSampleStruct{}; // no value: a bad sample
    }
}
