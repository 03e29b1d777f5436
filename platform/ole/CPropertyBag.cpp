// Stored properties in memory and in their text form.
#include "platform/ole/CPropertyBag.h"
#include "platform/ole/DispTable.h"
#include "platform/ole/IStream.h"
#include "platform/sys/FileReplace.h"
#include "platform/sys/SmallFile.h"
#include "platform/sys/WideText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Keeps named values in an ordered list and converts them to and from a line-based text, which can
// also go through a file. Every value enters the list through Write, which first brings it to a
// type TypeTag knows; SaveToText relies on that and uses the tag unchecked. Loading parses into a
// separate bag and replaces the contents once the last line has passed. The exchange class puts a
// control's typed fields on top of this, with FromProp and ToProp translating between raw pointers
// and variants.
constexpr const char* kHeader = "# plotvia properties 1";
// 16 * 1,048,576 = 16,777,216 bytes, the limit LoadFromFile hands to ReadSmallFile.
constexpr size_t kMaxFileSize = 16u << 20;

} // namespace

// Doubles as the test for a storable type: Normalise treats null as "convert or refuse". A new
// type needs a case here and in FormatValue, whose default branch reads the value as text, and in
// ParseValue.
const char* CPropertyBag::TypeTag(VARTYPE vt) {
    switch (vt) {
    case VT_I2:
        return "I2";
    case VT_I4:
        return "I4";
    case VT_UI4:
        return "UI4";
    case VT_BOOL:
        return "BOOL";
    case VT_R8:
        return "R8";
    case VT_BSTR:
        return "BSTR";
    default:
        return nullptr;
    }
}

namespace {

// Input is UTF-8; working byte by byte is fine because the bytes of multi-byte characters are all
// 0x80 or above and cannot equal a quote, backslash or newline.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        // A raw line break would split the property over two lines and LoadFromText reads line by
        // line, so it is written as backslash and n.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Undoes Quote, and is strict: an inner quote without a backslash or an escape Quote does not
// write is refused, with the reason in why. On failure out may hold a partial text.
bool Unquote(const std::string& s, std::string& out, std::string& why) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        why = "text must be in double quotes";
        return false;
    }
    out.clear();
    for (size_t k = 1; k + 1 < s.size(); ++k) {
        char c = s[k];
        if (c == '"') {
            why = "unescaped quote inside text";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // The backslash is the last character before the closing quote, so nothing is left to
        // escape. With the four characters "a\" the backslash is at k = 2 and 2 + 2 >= 4.
        if (k + 2 >= s.size()) {
            why = "text ends in an escape";
            return false;
        }
        char e = s[++k];
        if (e == 'n')
            out += '\n';
        else if (e == '"' || e == '\\')
            out += e;
        else {
            why = std::string("unknown escape \\") + e;
            return false;
        }
    }
    return true;
}

// Requires the number to use up the whole text: "12x", " 12" and "+12" are refused. from_chars
// ignores the locale, so a stored file reads the same everywhere.
template <class T> bool ParseWhole(const std::string& s, T& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end && !s.empty();
}

std::string FormatValue(const VARIANT& v) {
    char buf[64];
    switch (v.vt) {
    case VT_I2:
        return std::to_string(v.iVal);
    case VT_I4:
        return std::to_string(v.lVal);
    case VT_UI4:
        return std::to_string(v.ulVal);
    case VT_BOOL:
        return v.boolVal != 0 ? "-1" : "0";
    // The shortest digits that read back as the same double, with a point whatever the locale; 0.1
    // is written as 0.1. That needs far less than the 64 characters of buf.
    case VT_R8: {
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v.dblVal);
        return ec == std::errc() ? std::string(buf, p) : "0";
    }
    default:
        return Quote(BstrToUtf8(v.bstrVal));
    }
}

bool ParseValue(const std::string& type, const std::string& text, COleVariant& out,
                std::string& why) {
    if (type == "I2" || type == "I4" || type == "BOOL") {
        long long n = 0;
        // Parsed in 64 bits and then checked, so a value too large is refused instead of wrapping:
        // 70000 as I2 is an error, not 4464. BOOL shares the 16-bit range because a VT_BOOL is a
        // short.
        long long lo = type == "I4" ? -2147483648LL : -32768;
        long long hi = type == "I4" ? 2147483647LL : 32767;
        if (!ParseWhole(text, n) || n < lo || n > hi) {
            why = "'" + text + "' is not a valid " + type + " value";
            return false;
        }
        if (type == "I4")
            out = COleVariant(static_cast<LONG>(n));
        else if (type == "I2")
            out = COleVariant(static_cast<short>(n));
        else
            out = COleVariant(static_cast<short>(n), VT_BOOL);
        return true;
    }
    if (type == "UI4") {
        unsigned long long n = 0;
        // from_chars takes no minus sign for an unsigned type, so "-1" fails here rather than
        // becoming 4294967295.
        if (!ParseWhole(text, n) || n > 0xFFFFFFFFull) {
            why = "'" + text + "' is not a valid UI4 value";
            return false;
        }
        // COleVariant has no constructor for VT_UI4, so the fields are set by hand; clearing first
        // releases whatever out held before its type is overwritten.
        out.Clear();
        out.vt = VT_UI4;
        out.ulVal = static_cast<ULONG>(n);
        return true;
    }
    if (type == "R8") {
        double d = 0;
        if (!ParseWhole(text, d)) {
            why = "'" + text + "' is not a valid R8 value";
            return false;
        }
        out = COleVariant(d);
        return true;
    }
    if (type == "BSTR") {
        std::string s;
        if (!Unquote(text, s, why))
            return false;
        out = COleVariant(WideFromUtf8(s));
        return true;
    }
    why = "unknown type '" + type + "'";
    return false;
}

// Stored values are kept in one of the types of the text form.
HRESULT Normalise(const VARIANT& value, COleVariant& out) {
    // The by-reference flag is dropped just for choosing the target; the conversion below still
    // gets the original value with its flag, so it knows to follow the pointer. Array types keep
    // their flag and end as a type mismatch.
    VARTYPE vt = value.vt & ~VT_BYREF;
    // VT_EMPTY marks "no direct match"; it cannot be mistaken for a real target, as it has no tag
    // itself.
    VARTYPE target = CPropertyBag::TypeTag(vt) != nullptr ? vt : VARTYPE{VT_EMPTY};
    if (target == VT_EMPTY) {
        switch (vt) {
        case VT_UI1:
        case VT_I1:
        case VT_UI2:
            // I4 holds the full range of these three types; I2 would not, since a VT_UI2 goes up
            // to 65535.
            target = VT_I4;
            break;
        case VT_R4:
        case VT_DATE:
        case VT_CY:
            // A date or currency is kept as a plain number, so Read later answers VT_R8 and not
            // the type that was written.
            target = VT_R8;
            break;
        default:
            return DISP_E_TYPEMISMATCH;
        }
    }
    return VariantChangeType(&out, &value, 0, target);
}

} // namespace

bool CPropertyBag::Write(std::u16string_view name, const VARIANT& value) {
    // These names would not survive a reload: LoadFromText splits at the first '=', skips lines
    // starting with '#' and ends a property at a line break.
    if (name.empty() || name[0] == u'#' ||
        name.find_first_of(u"=\r\n") != std::u16string_view::npos)
        return false;
    COleVariant stored;
    if (FAILED(Normalise(value, stored)))
        return false;
    // Replacing keeps the place and the first spelling of the name: writing "Speed" and then
    // "SPEED" leaves one item called "Speed".
    for (auto& item : m_items) {
        if (DispNamesEqual(item.first, name)) {
            item.second = std::move(stored);
            return true;
        }
    }
    m_items.emplace_back(std::u16string(name), std::move(stored));
    return true;
}

// The pointer leads into the item list, so it must not be used after a Write that adds an item, a
// Remove, a Clear or a load.
const VARIANT* CPropertyBag::Read(std::u16string_view name) const {
    for (const auto& item : m_items)
        if (DispNamesEqual(item.first, name))
            return &item.second;
    return nullptr;
}

bool CPropertyBag::Remove(std::u16string_view name) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (DispNamesEqual(it->first, name)) {
            m_items.erase(it);
            return true;
        }
    }
    return false;
}

std::string CPropertyBag::SaveToText() const {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [name, value] : m_items)
        out += Utf8FromWide(name) + "=" + CPropertyBag::TypeTag(value.vt) + ":" +
               FormatValue(value) + "\n";
    return out;
}

HRESULT CPropertyBag::LoadFromText(const std::string& text, std::string* error) {
    CPropertyBag loaded;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool header = false;
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = "line " + std::to_string(number) + ": " + why;
        return E_INVALIDARG;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline cuts at the newline alone, so a text with CR LF line ends still carries the CR
        // here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Must come before the comment test below, since the header itself starts with '#' and
        // would be skipped as a comment.
        if (!header) {
            if (line != kHeader)
                return fail(std::string("not a property file (expected \"") + kHeader + "\")");
            header = true;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' and the first ':' after it are the separators, so the value may contain
        // both. Title=BSTR:"a=b:c" has eq = 5 and colon = 10, giving the type from 6 with length 4
        // and the rest as the text.
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            return fail("expected Name=type:value");
        size_t colon = line.find(':', eq + 1);
        if (colon == std::string::npos)
            return fail("expected a type before ':' after '='");
        COleVariant value;
        std::string why;
        if (!ParseValue(line.substr(eq + 1, colon - eq - 1), line.substr(colon + 1), value, why))
            return fail(why);
        // A name that occurs twice is no error: the later value replaces the earlier one.
        if (!loaded.Write(WideFromUtf8(line.substr(0, eq)), value))
            return fail("'" + line.substr(0, eq) + "' cannot be a property name");
    }
    if (!header) {
        number = 1;
        return fail("empty file");
    }
    m_items = std::move(loaded.m_items);
    return S_OK;
}

HRESULT CPropertyBag::SaveToFile(const std::string& path, std::string* error) const {
    std::string why;
    if (ReplaceFileContents(path, SaveToText(), 0666, &why))
        return S_OK;
    if (error != nullptr)
        *error = path + ": cannot write: " + why;
    return STG_E_ACCESSDENIED;
}

HRESULT CPropertyBag::LoadFromFile(const std::string& path, std::string* error) {
    std::string text;
    std::string problem;
    const SmallFileRead read = ReadSmallFile(path, kMaxFileSize, text, &problem);
    if (read != SmallFileRead::Ok) {
        if (error != nullptr)
            *error = path + ": " + problem;
        // A file that was opened but could not be accepted is reported like malformed text, not as
        // missing.
        return read == SmallFileRead::CannotOpen ? STG_E_FILENOTFOUND : E_INVALIDARG;
    }
    std::string why;
    HRESULT hr = LoadFromText(text, &why);
    if (FAILED(hr) && error != nullptr)
        *error = path + ": " + why;
    return hr;
}

// ---- exchange over a bag ------------------------------------------------------------------------

CPropBagExchange::CPropBagExchange(CPropertyBag& bag, BOOL bLoading) : m_bag(bag) {
    m_bLoading = bLoading;
}

namespace {

COleVariant FromProp(VARTYPE vt, const void* pv) {
    switch (vt) {
    case VT_I2:
        return COleVariant(*static_cast<const short*>(pv));
    case VT_I4:
        return COleVariant(*static_cast<const LONG*>(pv));
    case VT_UI4: {
        COleVariant v;
        v.vt = VT_UI4;
        v.ulVal = *static_cast<const ULONG*>(pv);
        return v;
    }
    case VT_BOOL:
        // The comparison yields a bool, which picks the constructor that makes a VT_BOOL.
        return COleVariant(*static_cast<const BOOL*>(pv) != 0);
    case VT_R8:
        return COleVariant(*static_cast<const double*>(pv));
    case VT_BSTR:
        return COleVariant(*static_cast<const std::u16string*>(pv));
    default:
        return COleVariant();
    }
}

// Converts into a local variant first, so *pv stays untouched when the stored value cannot become
// vt.
bool ToProp(const VARIANT& stored, VARTYPE vt, void* pv) {
    COleVariant v;
    if (FAILED(VariantChangeType(&v, &stored, 0, vt)))
        return false;
    switch (vt) {
    case VT_I2:
        *static_cast<short*>(pv) = v.iVal;
        break;
    case VT_I4:
        *static_cast<LONG*>(pv) = v.lVal;
        break;
    case VT_UI4:
        *static_cast<ULONG*>(pv) = v.ulVal;
        break;
    // A variant's true is -1 while BOOL's TRUE is 1, hence the mapping instead of a plain copy.
    case VT_BOOL:
        *static_cast<BOOL*>(pv) = v.boolVal != 0 ? TRUE : FALSE;
        break;
    case VT_R8:
        *static_cast<double*>(pv) = v.dblVal;
        break;
    case VT_BSTR:
        *static_cast<std::u16string*>(pv) = BstrToU16(v.bstrVal);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace

BOOL CPropBagExchange::ExchangeProp(LPCOLESTR pszPropName, VARTYPE vtProp, void* pvProp,
                                    const void* pvDefault) {
    if (pszPropName == nullptr || pvProp == nullptr)
        return FALSE;
    if (!m_bLoading) {
        m_bag.Write(pszPropName, FromProp(vtProp, pvProp));
        return TRUE;
    }
    // A stored value that does not convert is handled like a missing one: the default is taken and
    // the answer is FALSE. Without a default the property keeps its present value.
    const VARIANT* stored = m_bag.Read(pszPropName);
    if (stored != nullptr && ToProp(*stored, vtProp, pvProp))
        return TRUE;
    if (pvDefault != nullptr)
        ToProp(FromProp(vtProp, pvDefault), vtProp, pvProp);
    return FALSE;
}
