// A growable stream over bytes held in memory (CreateStreamOnMemory).
#pragma once

#include "platform/ole/IStream.h"

#include <vector>

// A reference-counted stream that must be created with new, because the last Release deletes it.
// CFileStream derives from it and adds only loading and saving.
class CMemoryStream : public IStream {
public:
    explicit CMemoryStream(std::vector<BYTE> data = {});
    // Virtual because Release deletes through this class, and a derived stream such as CFileStream
    // does its last save in its destructor.
    virtual ~CMemoryStream();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override;
    HRESULT Commit(DWORD grfCommitFlags) override;                      // S_OK: nothing is buffered
    HRESULT Revert() override;                                          // E_NOTIMPL
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override; // E_NOTIMPL
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override; // E_NOTIMPL
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream** ppstm) override; // a copy of the bytes at the same position

    // The reference follows later changes, but pointers into the bytes are invalid once Write or
    // SetSize reallocates them.
    const std::vector<BYTE>& Data() const { return m_data; }

private:
    std::vector<BYTE> m_data;
    // May exceed m_data.size() after Seek or SetSize.
    size_t m_pos = 0;
    // The first reference belongs to the creator.
    ULONG m_ref = 1;
};
