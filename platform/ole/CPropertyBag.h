// Stored properties by name: kept in memory, and written to or read from a small text file a
// host can keep. One property a line, "Name=type:value" with the types I2, I4, UI4, BOOL, R8
// and BSTR (text in double quotes, with \" \\ \n escapes); '#' lines and blank lines are
// ignored; the first line is "# plotvia properties 1". Names are case-insensitive.
#pragma once

#include "platform/ole/COleVariant.h"
#include "platform/ole/CPropExchange.h"
#include "platform/ole/IStream.h"

#include <string>
#include <utility>
#include <vector>

class CPropertyBag {
public:
    // ---- values -----------------------------------------------------------------------------
    // Stores a copy of value under name (replacing an earlier one, keeping its place). FALSE, and
    // nothing stored, for a name the text form cannot hold (empty, with '=', a line break, or
    // starting with '#') or a value of no storable type (not a number, boolean or text).
    bool Write(std::u16string_view name, const VARIANT& value);
    // The stored value or null.
    const VARIANT* Read(std::u16string_view name) const;
    bool Remove(std::u16string_view name);
    void Clear() { m_items.clear(); }
    size_t GetCount() const { return m_items.size(); }
    const std::vector<std::pair<std::u16string, COleVariant>>& GetItems() const { return m_items; }
    // The text form's name of a storable type ("I2", "I4", "UI4", "BOOL", "R8", "BSTR"), else
    // null.
    static const char* TypeTag(VARTYPE vt);

    // ---- text form ---------------------------------------------------------------------------
    std::string SaveToText() const;
    // Replaces the contents. On a malformed text nothing is changed, *error (optional) gets
    // "line N: what is wrong" and the answer is E_INVALIDARG.
    HRESULT LoadFromText(const std::string& text, std::string* error = nullptr);
    // Files: writes a new file of its own name next to the target and renames it over, so a
    // reader (or a crash) never meets an empty or half-written file, also with saves from several
    // threads at once. Errors name the file: "path: line N: ...", STG_E_* codes.
    HRESULT SaveToFile(const std::string& path, std::string* error = nullptr) const;
    HRESULT LoadFromFile(const std::string& path, std::string* error = nullptr);

private:
    std::vector<std::pair<std::u16string, COleVariant>> m_items;
};

// Property exchange over a bag: loading reads from it, saving writes into it.
class CPropBagExchange : public CPropExchange {
public:
    CPropBagExchange(CPropertyBag& bag, BOOL bLoading);
    BOOL ExchangeProp(LPCOLESTR pszPropName, VARTYPE vtProp, void* pvProp,
                      const void* pvDefault) override;

private:
    CPropertyBag& m_bag;
};
