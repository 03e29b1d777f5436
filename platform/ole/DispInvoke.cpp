// The dispatch entry points over type information, and where dispatch parts find it.
#include "platform/ole/DispTable.h"
#include "plotvia/OleAuto.h"

#include <cstring>

#include "plotvia/ComApi.h"

namespace {

DispTypeInfoProvider& Provider() {
    static DispTypeInfoProvider provider = nullptr;
    return provider;
}

} // namespace

// The copy comes from the task allocator because whoever clears the variant frees it there. Null
// means no memory, which the record adapter's Store turns into an empty variant.
void* plv_disp::AllocRecordCopy(const void* data, size_t size) {
    void* p = CoTaskMemAlloc(size);
    if (p != nullptr)
        std::memcpy(p, data, size);
    return p;
}

HRESULT DispGetIDsOfNames(ITypeInfo* ptinfo, LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid) {
    if (ptinfo == nullptr)
        return E_INVALIDARG;
    return ptinfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
}

HRESULT DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags,
                   DISPPARAMS* pparams, VARIANT* pvarResult, EXCEPINFO* pexcepinfo,
                   UINT* puArgErr) {
    if (ptinfo == nullptr)
        return E_INVALIDARG;
    return ptinfo->Invoke(_this, dispidMember, wFlags, pparams, pvarResult, pexcepinfo, puArgErr);
}

HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult,
                     UINT* puArgErr) {
    if (pdispparams == nullptr || pvarResult == nullptr)
        return E_INVALIDARG;
    int index = -1;
    for (UINT k = 0; k < pdispparams->cNamedArgs; ++k)
        if (pdispparams->rgdispidNamedArgs[k] == static_cast<DISPID>(position))
            index = static_cast<int>(k);
    // Named arguments come first in rgvarg and positional ones follow in reverse order. With three
    // arguments, one of them named, positions 0 and 1 map to indexes 2 and 1; position 2 is found
    // only if the named argument carries that DISPID.
    UINT positional = pdispparams->cArgs - pdispparams->cNamedArgs;
    if (index < 0 && position < positional)
        index = static_cast<int>(pdispparams->cArgs - 1 - position);
    if (index < 0)
        return DISP_E_PARAMNOTFOUND;
    // The result is initialised without being cleared, so the caller must not pass a variant that
    // still owns something.
    VariantInit(pvarResult);
    HRESULT hr = VariantChangeType(pvarResult, &pdispparams->rgvarg[index], 0, vtTarg);
    if (FAILED(hr) && puArgErr != nullptr)
        *puArgErr = static_cast<UINT>(index);
    return hr;
}

void SetDispTypeInfoProvider(DispTypeInfoProvider provider) {
    Provider() = provider;
}

// An installed provider answers alone: when it returns null, the tables are not searched. Type
// information taken from a table carries a reference that the caller releases.
ITypeInfo* GetDispTypeInfo(REFIID iid) {
    if (Provider() != nullptr)
        return Provider()(iid);
    const CDispInterface* table = CDispInterface::Lookup(iid);
    return table != nullptr ? table->GetTypeInfo() : nullptr;
}
