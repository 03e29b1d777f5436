#include "module/KvVariantNumber.h"

#include "plotvia/OleAuto.h"

double KvVariantNumber::Read(const VARIANT& value) {
    if (value.vt == VT_EMPTY)
        return 0.0;
    // The coercion reads from the stored variant into a fresh one, so the source stays as it is.
    VARIANT number{};
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, &value, 0, VT_R8)))
        return 0.0;
    return number.dblVal;
}
