// How the C++ face of the chart turns a failing status into plotvia::Error: what was being done,
// the status's name, number and meaning, and the control's own text where it gives one.
#pragma once

#include "plotvia/WinError.h"

#include <string>

class ChartFailure {
public:
    // "doing: E_INVALIDARG (0x80070057), an invalid argument: text" (": text" only with a text).
    static std::string Text(HRESULT hr, const std::string& doing, const std::string& text = {});
    [[noreturn]] static void Throw(HRESULT hr, const std::string& doing,
                                   const std::string& text = {});
    // Throws for a failing status; nothing otherwise.
    static void Check(HRESULT hr, const std::string& doing, const std::string& text = {}) {
        if (FAILED(hr))
            Throw(hr, doing, text);
    }
};
