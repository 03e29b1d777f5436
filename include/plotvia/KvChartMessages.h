// Window messages the chart control accepts from its host.
#pragma once

#include "plotvia/WinTypes.h"

// A new look for every chart of the process (lParam: the look identifier); the charts repaint.
constexpr UINT KVWM_THEMECHANGED = 0x8000 + 2008; // WM_APP + 2008
// Whether the control's margins show its BackColor (wParam 1) or the look's gradient whatever
// BackColor is (wParam 0, the default). With 1, a BackColor other than the control's default
// colours (white 0x02FFFFFF, the button face) paints the margins solid; the defaults keep the
// gradient. The control repaints.
constexpr UINT KVWM_SHOWBACKCOLOR = 0x8000 + 2009; // WM_APP + 2009
