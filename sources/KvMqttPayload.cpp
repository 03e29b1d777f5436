/*
 * Turns the bytes of one MQTT message into a KvMqttPayload. Parse, at the end, trims the payload
 * and picks a reading by its first character: a brace starts the JSON reader, and the rest must be
 * the bare word null or one number. The reader walks the text once with a single position shared
 * by its methods, and Object hands the members it knows to Time and Quality. The output may be
 * half filled when parsing fails, so callers go by the return value.
 */
#include "sources/KvMqttPayload.h"

#include "platform/sys/WideText.h"

#include "kvsamples/KvCsvReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr LONGLONG kUnixEpoch = 116444736000000000LL; // 1 January 1970 as a file time
constexpr double kLatestSecond = 253402300799.0;      // 31 December 9999 23:59:59
// File times count from 1601, so this second maps to 0: -11644473600 * 10000000 + kUnixEpoch = 0.
constexpr double kEarliestSecond = -11644473600.0;    // 1 January 1601

// A small strict JSON reader: enough for one flat object, nested values skipped.
class Json {
public:
    explicit Json(std::string_view text) : m_text(text) {}

    enum class Kind { Number, String, Null, Other };
    struct Value {
        Kind kind = Kind::Other;
        double number = 0.0;
        std::string text;
    };

    bool Object(KvMqttPayload& out, std::string& error);

private:
    void Space() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }
    // Skips white space before looking, so callers need not do so around punctuation. When the
    // character is absent the spaces stay consumed, which harms nothing since they carry no
    // meaning between tokens.
    bool Take(char c) {
        Space();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Needs m_at within the text, or substr throws; Any checks that first. No word boundary is
    // tested: in "nullx" the word matches and the caller then fails on the x.
    bool Literal(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    bool String(std::string& out);
    bool Number(double& out);
    bool Any(Value& out, int depth);

    // A view, so the payload's bytes must outlive the reader.
    std::string_view m_text;
    size_t m_at = 0;
};

bool Json::String(std::string& out) {
    if (!Take('"'))
        return false;
    out.clear();
    while (m_at < m_text.size()) {
        const char c = m_text[m_at++];
        if (c == '"')
            return true;
        // JSON wants control characters escaped. The cast matters where char is signed: UTF-8
        // bytes from 0x80 up would be negative and be refused here.
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (m_at >= m_text.size())
            return false;
        const char e = m_text[m_at++];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            uint32_t code = 0;
            // The length test comes first, so from_chars stays inside the text. Comparing the end
            // pointer demands four hex digits: "00e9" passes, "00g9" stops at the g and fails.
            if (m_at + 4 > m_text.size() ||
                std::from_chars(m_text.data() + m_at, m_text.data() + m_at + 4, code, 16).ptr !=
                    m_text.data() + m_at + 4)
                return false;
            m_at += 4;
            AppendUtf8(out, code); // halves of a pair stay as they are: names are compared only
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// JSON's number grammar, read by from_chars.
bool Json::Number(double& out) {
    Space();
    const size_t begin = m_at;
    if (m_at < m_text.size() && m_text[m_at] == '-')
        ++m_at;
    auto digits = [&] {
        const size_t from = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        return m_at > from;
    };
    // A leading zero stands alone, as in JSON. For "012" the number ends after the 0, and the
    // caller fails on the 1 where it expects a comma or a closing bracket.
    if (m_at < m_text.size() && m_text[m_at] == '0')
        ++m_at;
    else if (!digits())
        return false;
    // The comma operator steps over the point, then asks for at least one digit, so "1." is
    // refused.
    if (m_at < m_text.size() && m_text[m_at] == '.' && (++m_at, !digits()))
        return false;
    if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
        ++m_at;
        if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
            ++m_at;
        if (!digits())
            return false;
    }
    const auto read = std::from_chars(m_text.data() + begin, m_text.data() + m_at, out);
    return read.ptr == m_text.data() + m_at && std::isfinite(out);
}

// Reads one value of any kind. Nested arrays and objects are checked for syntax and dropped,
// leaving kind Other; the depth limit bounds the recursion, so a payload of many opening brackets
// cannot exhaust the stack.
bool Json::Any(Value& out, int depth) {
    Space();
    if (m_at >= m_text.size() || depth > 32)
        return false;
    const char c = m_text[m_at];
    out = Value{};
    if (c == '"') {
        out.kind = Kind::String;
        return String(out.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        out.kind = Kind::Number;
        return Number(out.number);
    }
    if (Literal("null")) {
        out.kind = Kind::Null;
        return true;
    }
    // The kind stays Other, which is why a boolean "v" is refused in Object.
    if (Literal("true") || Literal("false"))
        return true;
    const bool object = c == '{';
    if (!object && c != '[')
        return false;
    ++m_at;
    if (Take(object ? '}' : ']'))
        return true;
    // After a comma the loop needs another item, so "[1,]" fails.
    do {
        std::string key;
        Value item;
        if ((object && (!String(key) || !Take(':'))) || !Any(item, depth + 1))
            return false;
    } while (Take(','));
    return Take(object ? '}' : ']');
}

bool Quality(const Json::Value& q, KvMqttPayload& out) {
    out.hasQuality = true;
    if (q.kind == Json::Kind::String) {
        out.qualityWord = true;
        return KvQuality::FromWord(q.text, out.word);
    }
    // The range test precedes the casts below, since converting a double that does not fit the
    // integer type is undefined.
    if (q.kind != Json::Kind::Number || q.number != std::floor(q.number) ||
        q.number < -2147483648.0 || q.number > 4294967295.0)
        return false;
    // Codes above 2^31 - 1 (OPC UA's bad ones) keep their bits.
    out.quality = static_cast<LONG>(static_cast<uint32_t>(static_cast<int64_t>(q.number)));
    return true;
}

bool Time(const Json::Value& t, KvMqttPayload& out) {
    out.hasTime = true;
    // Text is held to the same span as numbers: 1601 to 9999, what a chart can show.
    if (t.kind == Json::Kind::String)
        return KvCsvReader::ParseTime(t.text, false, out.time) && out.time >= 0 &&
               out.time <= kUnixEpoch + static_cast<LONGLONG>(kLatestSecond) * 10000000LL;
    if (t.kind != Json::Kind::Number || t.number < kEarliestSecond || t.number > kLatestSecond)
        return false;
    // Seconds become steps of 100 ns: 1.5 adds 15000000 to the epoch. The range check above keeps
    // the product near 2.5e18 at most, within 64 bits.
    out.time = kUnixEpoch + std::llround(t.number * 1e7);
    return true;
}

bool Json::Object(KvMqttPayload& out, std::string& error) {
    // Set up front so that each plain syntax failure below returns with it. It is still there on
    // success.
    error = "not a JSON object with \"v\"";
    if (!Take('{'))
        return false;
    bool hasV = false;
    if (!Take('}')) {
        do {
            std::string key;
            Value item;
            if (!String(key) || !Take(':') || !Any(item, 1))
                return false;
            if (key == "v") {
                hasV = true;
                if (item.kind != Kind::Number && item.kind != Kind::Null) {
                    error = "\"v\" is neither a number nor null";
                    return false;
                }
                // When "v" is repeated the last one wins, as both fields are written each time. A
                // null leaves value at 0.0 with hasValue false.
                out.hasValue = item.kind == Kind::Number;
                out.value = item.number;
            } else if (key == "t" && !Time(item, out)) {
                error = "\"t\" is neither ISO 8601 time text nor Unix seconds";
                return false;
            } else if (key == "q" && !Quality(item, out)) {
                error = "\"q\" is neither a quality number nor Good, Uncertain or Bad";
                return false;
            }
        } while (Take(','));
        if (!Take('}'))
            return false;
    }
    Space();
    // Text after the closing brace makes the whole payload invalid.
    if (m_at != m_text.size())
        return false;
    if (!hasV) {
        error = "the JSON object has no \"v\"";
        return false;
    }
    return true;
}

} // namespace

bool KvMqttPayload::Parse(std::string_view payload, KvMqttPayload& out, std::string& error) {
    out = KvMqttPayload{};
    size_t begin = 0, end = payload.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(payload[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(payload[end - 1])))
        --end;
    const std::string_view text = payload.substr(begin, end - begin);
    if (!text.empty() && text.front() == '{')
        return Json(text).Object(out, error);
    // Success with hasValue still false: a sample without a value.
    if (text == "null")
        return true;
    double value = 0;
    // Looser than the JSON grammar: ".5" passes here but not inside an object. from_chars also
    // accepts "inf" and "nan", which the isfinite test turns away, and it takes no leading plus
    // sign.
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || read.ptr != text.data() + text.size() || !std::isfinite(value)) {
        error = "neither a number nor a JSON object";
        return false;
    }
    out.hasValue = true;
    out.value = value;
    return true;
}
