// The time service's settings object (see IKvTimeSettings.h). Creatable through its class
// factory. The elapsed-time setting lives in the per-user registry key
// "Software\Brennick\KvTime\Settings", value "ElapsedAsHours" (a 32-bit number, non-zero for
// true), so every instance agrees; the text format and zone are the process's (KvTimeFormat).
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
        HRESULT GetTimeFormat(BSTR* format) override;
        HRESULT SetTimeFormat(BSTR format) override;
        HRESULT GetTimeZone(BSTR* zone) override;
        HRESULT SetTimeZone(BSTR zone) override;
    };

private:
    XTimeSettings m_xTimeSettings{this};
};
