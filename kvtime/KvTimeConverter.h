// The time service's converter object (see IKvTimeConverter.h). Creatable through its class
// factory; the arithmetic is KvTimeCalc's.
#pragma once

#include "kvtime/IKvTimeConverter.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"

class KvTimeConverter : public CCmdTarget {
public:
    KvTimeConverter();

    class XTimeConverter : public CInterfacePart<KvTimeConverter, IKvTimeConverter> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT FormatFileTime(LONGLONG fileTime, BSTR* text) override;
        HRESULT DateToFileTime(DATE date, LONGLONG* fileTime) override;
        HRESULT FileTimeToDate(LONGLONG fileTime, DATE* date) override;
    };

private:
    XTimeConverter m_xTimeConverter{this};
};
