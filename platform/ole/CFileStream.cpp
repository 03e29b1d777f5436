#include "platform/ole/CFileStream.h"
#include "platform/sys/FileReplace.h"
#include "platform/sys/SmallFile.h"
#include "platform/sys/WideText.h"

#include <cstdio>
#include <new>
#include <unistd.h>

namespace {
constexpr std::size_t kMaxStreamFile = 256u << 20; // pictures and stored streams
}

// Files: read into memory on opening; a writable stream writes the file back on its last release
// (as a new file renamed over the old one).
CFileStream::CFileStream(std::vector<BYTE> data, std::string path, bool writable)
    : CMemoryStream(std::move(data)), m_path(std::move(path)), m_writable(writable) {}

// Runs from the last Release, which has no way to report a failed write; a caller that needs the
// result calls Commit first.
CFileStream::~CFileStream() {
    Save();
}

HRESULT CFileStream::Commit(DWORD) {
    return Save() ? S_OK : STG_E_WRITEFAULT;
}

// A read-only stream reports success without touching the file.
bool CFileStream::Save() {
    if (!m_writable)
        return true;
    return ReplaceFileContents(
        m_path, std::string_view(reinterpret_cast<const char*>(Data().data()), Data().size()));
}

HRESULT SHCreateStreamOnFileW(LPCWSTR pszFile, DWORD grfMode, IStream** ppstm) {
    if (pszFile == nullptr || ppstm == nullptr)
        return E_INVALIDARG;
    *ppstm = nullptr;
    const std::string path = Utf8FromWide(pszFile);
    const bool writable = (grfMode & (STGM_WRITE | STGM_READWRITE)) != 0;
    std::vector<BYTE> data;
    if ((grfMode & STGM_CREATE) == 0) {
        // Only a regular file is read (a pipe would block, a device never end), up to a limit.
        std::string text;
        const SmallFileRead read = ReadSmallFile(path, kMaxStreamFile, text);
        if (read == SmallFileRead::CannotOpen)
            return STG_E_FILENOTFOUND;
        if (read != SmallFileRead::Ok)
            return STG_E_ACCESSDENIED;
        data.assign(text.begin(), text.end());
    } else {
        const int fd = OpenRegularFile(path, true);
        if (fd < 0)
            return STG_E_ACCESSDENIED;
        ::close(fd);
    }
    *ppstm = new (std::nothrow) CFileStream(std::move(data), path, writable);
    return *ppstm != nullptr ? S_OK : E_OUTOFMEMORY;
}
