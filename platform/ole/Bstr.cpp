// Length-prefixed strings.
#include "platform/sys/WideText.h"
#include "plotvia/OleAuto.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocates each string as one block: a 4-byte length in bytes, the text, then a two-byte null.
// The returned pointer addresses the text, so "ab" takes 4 + 4 + 2 = 10 bytes and its pointer lies
// 4 bytes into the block. SysFreeString and SysStringByteLen step back over that prefix, so they
// need a pointer to a block of this layout; the conversions build on these functions.
BSTR AllocBytes(const void* data, UINT byteLen) {
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + byteLen + sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    DWORD len = byteLen;
    std::memcpy(block, &len, sizeof(len));
    BYTE* text = block + sizeof(DWORD);
    if (data != nullptr)
        std::memcpy(text, data, byteLen);
    else
        std::memset(text, 0, byteLen);
    std::memset(text + byteLen, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(text);
}

UINT Length(LPCOLESTR psz) {
    UINT n = 0;
    while (psz[n] != 0)
        ++n;
    return n;
}

} // namespace

BSTR SysAllocString(LPCOLESTR psz) {
    if (psz == nullptr)
        return nullptr;
    return SysAllocStringLen(psz, Length(psz));
}

BSTR SysAllocStringLen(LPCOLESTR pch, UINT cch) {
    if (cch > 0x7FFFFFF0u / sizeof(OLECHAR))
        return nullptr; // the byte length would not fit its 32-bit prefix
    return AllocBytes(pch, cch * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(const char* psz, UINT len) {
    return AllocBytes(psz, len);
}

void SysFreeString(BSTR bstr) {
    if (bstr != nullptr)
        std::free(reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD));
}

UINT SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr)
        return 0;
    DWORD len = 0;
    std::memcpy(&len, reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD), sizeof(len));
    return len;
}

UINT SysStringLen(BSTR bstr) {
    // An odd byte length rounds down: 5 bytes count as 2 characters.
    return SysStringByteLen(bstr) / sizeof(OLECHAR);
}

int SysReAllocString(BSTR* pbstr, LPCOLESTR psz) {
    if (pbstr == nullptr)
        return FALSE;
    // The copy is made before the old string is freed, so psz may point into *pbstr, and a failed
    // allocation leaves the old string in place.
    BSTR fresh = SysAllocString(psz);
    if (fresh == nullptr && psz != nullptr)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

BSTR SysAllocStringU16(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

BSTR SysAllocStringUtf8(std::string_view utf8) {
    return SysAllocStringU16(WideFromUtf8(utf8));
}

std::u16string BstrToU16(BSTR bstr) {
    if (bstr == nullptr)
        return {};
    // The length comes from the prefix, so null characters inside the text are kept.
    return std::u16string(bstr, SysStringLen(bstr));
}

std::string BstrToUtf8(BSTR bstr) {
    return Utf8FromWide(BstrToU16(bstr));
}
