/*
 * Creates pens through the handle-level functions and attaches the result; GetLogPen and
 * FromHandle build on the base class versions.
 */
#include "platform/gdi/CPen.h"

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    return Attach(ToGdiObj(::CreatePen(style, width, color)));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lp) {
    return Attach(ToGdiObj(::CreatePenIndirect(lp)));
}

int CPen::GetLogPen(LOGPEN* lp) const {
    return GetObject(sizeof(LOGPEN), lp);
}

CPen* CPen::FromHandle(HPEN pen) {
    return static_cast<CPen*>(CGdiObject::FromHandle(ToGdiObj(pen)));
}
