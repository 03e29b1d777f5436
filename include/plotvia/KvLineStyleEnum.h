// Line styles of the automation interfaces. The values are the drawing device's pen styles
// (PS_SOLID .. PS_NULL), so a line style is used as a pen style unchanged.
#pragma once

enum kvLineStyleEnum : int {
    kvSolidLine = 0,
    kvDashLine = 1,
    kvDotLine = 2,
    kvDashDotLine = 3,
    kvDashDotDotLine = 4,
    kvNullLine = 5,
};
