// The time service's settings object (see IKvTimeSettings.h). Creatable through its class
// factory. The setting lives in the per-user registry key "Software\Brennick\KvTime\Settings",
// value "ElapsedAsHours" (a 32-bit number, non-zero for true), so every instance agrees.
#pragma once

#include "kvtime/IKvTimeSettings.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"

class KvTimeSettings : public CCmdTarget {
public:
    KvTimeSettings();

    class XTimeSettings : public CInterfacePart<KvTimeSettings, IKvTimeSettings> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT GetElapsedAsHours(VARIANT_BOOL* elapsedAsHours) override;
        HRESULT SetElapsedAsHours(VARIANT_BOOL elapsedAsHours) override;
    };

private:
    XTimeSettings m_xTimeSettings{this};
};
