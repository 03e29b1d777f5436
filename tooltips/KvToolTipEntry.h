// The text of one tool tip hot spot. The tool tip window owns its entries.
#pragma once

#include <string>

class KvToolTipEntry {
public:
    explicit KvToolTipEntry(std::u16string text) : m_text(std::move(text)) {}
    virtual ~KvToolTipEntry();
    KvToolTipEntry(const KvToolTipEntry&) = delete;
    KvToolTipEntry& operator=(const KvToolTipEntry&) = delete;

    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
};
