// A stream over a file (SHCreateStreamOnFileW): the file is read into memory when opened; a
// writable stream writes it back on Commit and on its last release, as a new file renamed over
// the old one.
#pragma once

#include "platform/ole/CMemoryStream.h"

#include <string>

class CFileStream : public CMemoryStream {
public:
    CFileStream(std::vector<BYTE> data, std::string path, bool writable);
    ~CFileStream() override;
    HRESULT Commit(DWORD grfCommitFlags) override;

private:
    bool Save();
    std::string m_path;
    bool m_writable;
};
