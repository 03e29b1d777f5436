/*
 * Implements IStream over a byte vector and a single position. Read, Write and CopyTo start at the
 * position and advance it, while Seek sets it directly. SetSize changes the length without moving
 * the position, so the position may lie past the end, and the transfer methods have to allow for
 * that.
 */
#include "platform/ole/CMemoryStream.h"
#include "platform/sys/WideText.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

CMemoryStream::CMemoryStream(std::vector<BYTE> data) : m_data(std::move(data)) {}

CMemoryStream::~CMemoryStream() = default;

HRESULT CMemoryStream::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
        *ppv = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CMemoryStream::AddRef() {
    return ++m_ref;
}

ULONG CMemoryStream::Release() {
    // The count is kept in a local because m_ref no longer exists after the delete.
    ULONG left = --m_ref;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CMemoryStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (pv == nullptr && cb > 0)
        return STG_E_INVALIDPOINTER;
    // Testing the position first keeps the unsigned subtraction from wrapping when it is past the
    // end. With 10 bytes, position 8 and cb 4, n is 2 and the result is S_FALSE; at position 12, n
    // is 0.
    size_t n = m_pos < m_data.size() ? std::min<size_t>(cb, m_data.size() - m_pos) : 0;
    if (n > 0)
        std::memcpy(pv, m_data.data() + m_pos, n);
    m_pos += n;
    if (pcbRead != nullptr)
        *pcbRead = static_cast<ULONG>(n);
    return n == cb ? S_OK : S_FALSE;
}

HRESULT CMemoryStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (pv == nullptr && cb > 0)
        return STG_E_INVALIDPOINTER;
    try {
        // Grows only when the write ends past the current size, so overwriting in the middle keeps
        // the tail. With 10 bytes, position 12 and cb 3, the size becomes 15 and bytes 10 and 11
        // are zero.
        if (m_pos + cb > m_data.size())
            m_data.resize(m_pos + cb);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    if (cb > 0)
        std::memcpy(m_data.data() + m_pos, pv, cb);
    m_pos += cb;
    if (pcbWritten != nullptr)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT CMemoryStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                            ULARGE_INTEGER* plibNewPosition) {
    long long base = 0;
    if (dwOrigin == STREAM_SEEK_CUR)
        base = static_cast<long long>(m_pos);
    else if (dwOrigin == STREAM_SEEK_END)
        base = static_cast<long long>(m_data.size());
    else if (dwOrigin != STREAM_SEEK_SET)
        return STG_E_INVALIDFUNCTION;
    // A target past the end is accepted and does not grow the data; a negative one is refused with
    // the position unchanged.
    long long target = base + dlibMove.QuadPart;
    if (target < 0)
        return STG_E_INVALIDFUNCTION;
    m_pos = static_cast<size_t>(target);
    if (plibNewPosition != nullptr)
        plibNewPosition->QuadPart = m_pos;
    return S_OK;
}

HRESULT CMemoryStream::SetSize(ULARGE_INTEGER libNewSize) {
    // resize can throw std::length_error as well as std::bad_alloc, hence the wider catch.
    try {
        m_data.resize(static_cast<size_t>(libNewSize.QuadPart));
    } catch (const std::exception&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

HRESULT CMemoryStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                              ULARGE_INTEGER* pcbWritten) {
    if (pstm == nullptr)
        return STG_E_INVALIDPOINTER;
    size_t available = m_pos < m_data.size() ? m_data.size() - m_pos : 0;
    // The minimum is taken in 64 bits before narrowing: a cb of 0x100000000 means "up to the end"
    // here, where narrowing it first would give 0.
    auto n = static_cast<ULONG>(std::min<ULONGLONG>(cb.QuadPart, available));
    ULONG written = 0;
    HRESULT hr = pstm->Write(m_data.data() + m_pos, n, &written);
    m_pos += n;
    if (pcbRead != nullptr)
        pcbRead->QuadPart = n;
    if (pcbWritten != nullptr)
        pcbWritten->QuadPart = written;
    return hr;
}

HRESULT CMemoryStream::Commit(DWORD) {
    return S_OK;
}

HRESULT CMemoryStream::Revert() {
    return E_NOTIMPL;
}

HRESULT CMemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return E_NOTIMPL;
}

HRESULT CMemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return E_NOTIMPL;
}

HRESULT CMemoryStream::Stat(STATSTG* pstatstg, DWORD) {
    if (pstatstg == nullptr)
        return STG_E_INVALIDPOINTER;
    *pstatstg = STATSTG{};
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = m_data.size();
    return S_OK;
}

// The clone owns its own bytes, so later writes to one stream do not show in the other. Cloning a
// CFileStream gives a plain memory stream that never writes the file.
HRESULT CMemoryStream::Clone(IStream** ppstm) {
    if (ppstm == nullptr)
        return STG_E_INVALIDPOINTER;
    auto* copy = new (std::nothrow) CMemoryStream(m_data);
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    copy->m_pos = m_pos;
    *ppstm = copy;
    return S_OK;
}

// Copies the bytes, so the caller may free its buffer at once. Null data with size 0 gives an
// empty stream.
HRESULT CreateStreamOnMemory(const void* data, ULONG size, IStream** ppstm) {
    if (ppstm == nullptr || (data == nullptr && size > 0))
        return E_INVALIDARG;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    *ppstm = new (std::nothrow) CMemoryStream(std::vector<BYTE>(bytes, bytes + size));
    return *ppstm != nullptr ? S_OK : E_OUTOFMEMORY;
}
