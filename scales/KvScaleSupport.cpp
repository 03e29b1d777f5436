/*
 * Lets a scale notify its connected sinks and gives its setters and getters a compare-then-store
 * and a null-checked output.
 */
#include "scales/KvScaleSupport.h"

void KvScaleSupport::Fire(CCmdTarget& scale, CConnectionPoint& point, Event event) {
    scale.InternalAddRef();
    IDispatch* self = scale.GetIDispatch(FALSE);
    // The sink's HRESULT is dropped, so a failing sink does not fail the setter.
    point.Notify<IKvChartScaleEvents>([&](IKvChartScaleEvents* sink) { (sink->*event)(self); });
    scale.InternalRelease();
}

HRESULT KvScaleSupport::BoolOut(VARIANT_BOOL* out, VARIANT_BOOL value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

bool KvScaleSupport::StoreSwitch(VARIANT_BOOL& field, VARIANT_BOOL value) {
    if (field == value)
        return false;
    field = value;
    return true;
}
