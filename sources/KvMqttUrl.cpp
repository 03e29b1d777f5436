/*
 * Splits an MQTT URL into TLS flag, host, port and topic filter. Parse cuts the scheme, then
 * divides the rest at the first slash: the left part is searched for a user, a port and brackets,
 * the right part is kept untouched. The checks run in that order and the first failure returns
 * with its message, leaving url partly filled.
 */
#include "sources/KvMqttUrl.h"

#include <cctype>

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

bool KvMqttUrl::IsMqtt(const std::string& text) {
    return StartsWith(text, "mqtt://") || StartsWith(text, "mqtts://");
}

bool KvMqttUrl::Parse(const std::string& text, KvMqttUrl& url, std::string& error) {
    url = KvMqttUrl{};
    if (!IsMqtt(text)) {
        error = "not an MQTT URL (mqtt://HOST[:PORT]/TOPIC or mqtts://...): " + text;
        return false;
    }
    url.tls = StartsWith(text, "mqtts://");
    url.port = url.tls ? 8883 : 1883;
    const std::string rest = text.substr(url.tls ? 8 : 7);
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    url.filter = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // Only the part before the slash is searched, so a topic may contain "@".
    if (authority.find('@') != std::string::npos) {
        error = "the URL names a user: give it with --mqtt-user and the password in "
                "PLOTVIA_MQTT_PASSWORD";
        return false;
    }
    std::string host = authority;
    const size_t colon = authority.rfind(':');
    const bool bracketed = !authority.empty() && authority.front() == '[';
    // A colon inside brackets belongs to the address. In "[::1]:1884" the last colon follows the
    // bracket and starts a port; in "[::1]" it precedes it and does not.
    if (colon != std::string::npos && (!bracketed || authority.find(']') < colon)) {
        const std::string port = authority.substr(colon + 1);
        host = authority.substr(0, colon);
        long number = 0;
        // Five digits at most keep stol from overflowing.
        bool digits = !port.empty() && port.size() <= 5;
        for (char c : port)
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits)
            number = std::stol(port);
        if (!digits || number < 1 || number > 65535) {
            error = "the port is not a number from 1 to 65535: " + port;
            return false;
        }
        url.port = static_cast<int>(number);
    }
    if (bracketed && host.size() >= 2 && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    url.host = host;
    if (url.host.empty()) {
        error = "the URL names no host: " + text;
        return false;
    }
    if (url.filter.empty()) {
        error = "the URL names no topic (mqtt://HOST/TOPIC, # for every topic): " + text;
        return false;
    }
    return true;
}
