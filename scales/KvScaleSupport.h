// What the value scale and the time scale share: delivering a change to every connected sink
// and answering a boolean property.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"
#include "plotvia/IKvChartScaleEvents.h"

class KvScaleSupport {
public:
    using Event = HRESULT (IKvChartScaleEvents::*)(IDispatch*);

    // Calls event on every sink of point, first to last, with the scale's own dispatch
    // interface, before returning. The scale stays alive for the walk even if a sink releases
    // the last reference to it.
    static void Fire(CCmdTarget& scale, CConnectionPoint& point, Event event);

    // field := value; true when that changed the stored 16-bit value (the display switches fire
    // only on a change).
    static bool StoreSwitch(VARIANT_BOOL& field, VARIANT_BOOL value);

    // *out := value; E_POINTER for a null out pointer.
    static HRESULT BoolOut(VARIANT_BOOL* out, VARIANT_BOOL value);
};
