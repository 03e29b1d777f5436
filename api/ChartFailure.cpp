/*
 * Composes the message for a failing status and throws it as plotvia::Error.
 */
#include "api/ChartFailure.h"

#include "plotvia/Chart.h"

#include <cstdio>

std::string ChartFailure::Text(HRESULT hr, const std::string& doing, const std::string& text) {
    std::string message = doing + ": " + plotvia::Error::statusName(hr);
    const std::string meaning = plotvia::Error::statusMeaning(hr);
    if (!meaning.empty()) {
        // The number takes ten characters and a null; the cast gives %X the unsigned value it
        // requires.
        char number[16];
        std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(hr));
        message += std::string(" (") + number + "), " + meaning;
    }
    if (!text.empty())
        message += ": " + text;
    return message;
}

void ChartFailure::Throw(HRESULT hr, const std::string& doing, const std::string& text) {
    throw plotvia::Error(hr, Text(hr, doing, text));
}
