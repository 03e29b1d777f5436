// One MQTT message as a sample. A payload is a number ("21.5", "null" for no value) or a JSON
// object {"t": ..., "v": ..., "q": ...}: t the time as ISO 8601 text (UTC unless it gives an
// offset) or as Unix seconds, the arrival time when absent; v a number, or null for a sample
// without a value; q the quality as a number in one of KvQuality's conventions or as one of the
// words Good, Uncertain and Bad, good when absent. Other members are left alone.
#pragma once

#include "kvsamples/KvQuality.h"
#include "plotvia/WinTypes.h"

#include <string>
#include <string_view>

class KvMqttPayload {
public:
    bool hasTime = false;
    LONGLONG time = 0; // a file time
    bool hasValue = false;
    double value = 0.0;
    bool hasQuality = false;
    bool qualityWord = false; // q was a word; its severity is in word
    LONG quality = 0;         // a number's raw quality
    KvQuality::Severity word = KvQuality::Severity::Good;

    // False with error (what is wrong with it, without the payload) for anything else.
    static bool Parse(std::string_view payload, KvMqttPayload& out, std::string& error);
};
