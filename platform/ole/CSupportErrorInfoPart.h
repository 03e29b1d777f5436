// The ISupportErrorInfo part most objects need: S_OK for one interface (the object's own, or
// whichever the object names), S_FALSE for any other.
//
//     CSupportErrorInfoPart<KvTrends> m_xErrorInfo{this, IID_IKvPlotvia};
//     // in the constructor: AddInterface<ISupportErrorInfo>(&m_xErrorInfo);
#pragma once

#include "platform/ole/CInterfacePart.h"
#include "plotvia/ISupportErrorInfo.h"

template <class TOuter>
class CSupportErrorInfoPart : public CInterfacePart<TOuter, ISupportErrorInfo> {
public:
    CSupportErrorInfoPart(TOuter* outer, REFIID supported)
        : CInterfacePart<TOuter, ISupportErrorInfo>(outer), m_iid(supported) {}
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == m_iid ? S_OK : S_FALSE;
    }

private:
    IID m_iid;
};
