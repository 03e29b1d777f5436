// Where an MQTT feed subscribes: mqtt://HOST[:PORT]/TOPIC-FILTER, or mqtts:// for TLS. The port
// defaults to 1883 (8883 with TLS); the filter is the rest of the URL as it stands (MQTT's own
// wildcards + and # included; %2F and the like are not decoded). User names do not belong in the
// URL: an "@" before the host is refused, so that no password is ever written in one.
#pragma once

#include <string>

struct KvMqttUrl {
    std::string host;
    int port = 1883;
    std::string filter;
    bool tls = false;

    static bool IsMqtt(const std::string& text); // starts with mqtt:// or mqtts://
    // False with a message on a malformed URL.
    static bool Parse(const std::string& text, KvMqttUrl& url, std::string& error);
};
