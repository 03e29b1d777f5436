// The scroll-bar control that scroll messages may name. The chart only receives scroll messages
// without a control, so the class adds nothing to CWnd.
#pragma once

#include "platform/win/CWnd.h"

class CScrollBar : public CWnd {};
