// Window messages the chart control accepts from its host.
#pragma once

#include "plotvia/WinTypes.h"

// A new look for every chart of the process (lParam: the look identifier); the charts repaint.
constexpr UINT KVWM_THEMECHANGED = 0x8000 + 2008; // WM_APP + 2008
