/*
 * Turns the quality written beside a sample into a severity and stores that in the sample's
 * record. A cell's text is read by FromWord or ParseNumber; a Detector fed with the column's
 * values picks the convention that Classify needs for the numbers, and Mark writes the outcome as
 * a quality and a validity flag. Mark keeps quality -1 for good records alone, because Of tells
 * good from uncertain by that value.
 */
#include "kvsamples/KvQuality.h"

#include <charconv>
#include <cstdint>

namespace {

bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Folds ASCII letters only, whatever the locale. The second argument must already be lower
        // case, or no text can match it.
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

} // namespace

KvQuality::Severity KvQuality::Classify(LONG raw, Convention convention) {
    // Unsigned, so that the OPC UA shift brings in zeros: -2147483648 becomes 0x80000000 and gives
    // 2, bad. A raw -1 gives 3, also bad, yet under OPC DA its low byte 0xFF reads as good.
    const auto bits = static_cast<ULONG>(raw);
    switch (convention) {
    case Convention::OpcDa:
        switch (bits & 0xC0u) {
        case 0xC0u:
            return Severity::Good;
        case 0x40u:
            return Severity::Uncertain;
        default:
            return Severity::Bad;
        }
    case Convention::OpcUa:
        switch (bits >> 30) {
        case 0:
            return Severity::Good;
        case 1:
            return Severity::Uncertain;
        default:
            return Severity::Bad;
        }
    default:
        return raw == KV_QUALITY_GOOD ? Severity::Good : Severity::Bad;
    }
}

bool KvQuality::FromWord(std::string_view text, Severity& out) {
    if (EqualsLower(text, "good"))
        out = Severity::Good;
    else if (EqualsLower(text, "uncertain"))
        out = Severity::Uncertain;
    else if (EqualsLower(text, "bad"))
        out = Severity::Bad;
    else
        return false;
    return true;
}

bool KvQuality::ParseNumber(std::string_view s, LONG& raw) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        std::uint32_t bits = 0;
        const auto result = std::from_chars(s.data(), s.data() + s.size(), bits, 16);
        // The digit limit counts leading zeros, so nine digits are refused even when the value
        // would fit. Comparing the end pointer rejects trailing text such as "0x40 ".
        if (s.size() > 8 || result.ec != std::errc() || result.ptr != s.data() + s.size())
            return false;
        raw = static_cast<LONG>(bits);
        return true;
    }
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    // Parsed in 64 bits so that signed and unsigned 32-bit codes both fit before the range check:
    // 2147483648 passes and is stored as -2147483648.
    std::int64_t value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size() ||
        value < INT32_MIN || value > static_cast<std::int64_t>(UINT32_MAX))
        return false;
    raw = static_cast<LONG>(static_cast<std::uint32_t>(value));
    return true;
}

void KvQuality::Mark(tagSampleStruct& record, LONG raw, Severity severity, bool hasValue,
                     bool uncertainAsBad) {
    switch (severity) {
    case Severity::Good:
        record.quality = KV_QUALITY_GOOD;
        record.isValid = hasValue ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case Severity::Uncertain:
        // -1 is never uncertain in a convention; kept apart all the same.
        record.quality = raw == KV_QUALITY_GOOD ? kUncertainWord : raw;
        record.isValid = hasValue && !uncertainAsBad ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case Severity::Bad:
        // A raw -1 can be bad, as under OPC UA; it is stored as KV_QUALITY_BAD so that an invalid
        // record never carries the mark of good quality.
        record.quality = raw == KV_QUALITY_GOOD ? KV_QUALITY_BAD : raw;
        record.isValid = VARIANT_FALSE;
        break;
    }
}

bool KvQuality::FromName(std::string_view name, Convention& out) {
    static constexpr std::pair<const char*, Convention> kNames[] = {
        {"auto", Convention::Automatic}, {"minus-one", Convention::MinusOne},
        {"opc-da", Convention::OpcDa},   {"opc-ua", Convention::OpcUa},
        {"words", Convention::Words},
    };
    for (const auto& [text, convention] : kNames)
        if (name == text) {
            out = convention;
            return true;
        }
    return false;
}

const char* KvQuality::Name(Convention convention) {
    switch (convention) {
    case Convention::Automatic:
        return "auto";
    case Convention::MinusOne:
        return "minus-one";
    case Convention::OpcDa:
        return "opc-da";
    case Convention::OpcUa:
        return "opc-ua";
    case Convention::Words:
        return "words";
    }
    return "";
}

std::string KvQuality::Describe(Convention convention) {
    switch (convention) {
    case Convention::OpcDa:
        return "OPC DA quality codes (192 good, 64 to 127 uncertain, 0 to 63 bad)";
    case Convention::OpcUa:
        return "OPC UA status codes (0 good, 0x40000000 uncertain, 0x80000000 bad, by the top "
               "two bits)";
    case Convention::Words:
        return "the words Good, Uncertain and Bad";
    // Automatic lands here with MinusOne, matching how Classify reads its numbers.
    default:
        return "-1 good, any other number bad";
    }
}

KvQuality::Convention KvQuality::Detector::Decide() const {
    if (!m_numbers)
        return m_words ? Convention::Words : Convention::MinusOne;
    // Must come before the width test, since -1 has all bits set and so raises m_wide too. Without
    // -1, the values 0 and 192 give OPC DA, and adding 0x80000000 turns that into OPC UA.
    if (m_minusOne)
        return Convention::MinusOne;
    if (m_wide)
        return Convention::OpcUa;
    if (m_daGood)
        return Convention::OpcDa;
    return Convention::MinusOne;
}
