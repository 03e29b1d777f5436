// Late binding over a member table: names to identifiers, and Invoke with argument mapping,
// conversion, by-reference out parameters and the standard dispatch errors.
#include "platform/ole/CDispTypeInfo.h"
#include "platform/ole/COleException.h"
#include "platform/ole/CTypeLibrary.h"
#include "platform/ole/DispTable.h"
#include "platform/ole/VarTypeSize.h"
#include "plotvia/OleAuto.h"

#include <vector>

namespace {

// Turns a late-bound call into a call through a member table. Invoke finds the member,
// MapArguments decides which caller argument feeds each parameter, and PrepareParam converts them
// one by one into a CallFrame. The frame's array then goes to the member's adapter through
// CallMember, and only after success does Finish move results into the caller's variants. The
// frame owns the converted values until then, so an early return frees them. An argument of type
// VT_ERROR holding DISP_E_PARAMNOTFOUND counts as omitted.
bool IsMissing(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// A plain value held in the variant itself (a number, boolean, currency or date: no reference,
// array or pointer to follow).
bool IsPlainNumber(VARTYPE vt) {
    return VarTypeScalarSize(vt) != 0 && vt != VT_ERROR;
}

// An unsigned 32-bit parameter (a colour, in the interfaces) also takes the same 32 bits held as
// a signed integer: scripts pass the system colour 0x80000005 as -2147483643. Values outside
// -2^31 .. 2^32-1 overflow.
HRESULT ToUnsigned32(VARIANT& out, VARIANT* arg) {
    VARIANT wide;
    VariantInit(&wide);
    HRESULT hr = VariantChangeType(&wide, arg, 0, VT_I8);
    if (FAILED(hr))
        return hr;
    if (wide.llVal < -2147483648LL || wide.llVal > 4294967295LL)
        return DISP_E_OVERFLOW;
    out.vt = VT_UI4;
    // Sign extension is cut off here: -2147483643 is 0xFFFFFFFF80000005 in 64 bits, and the mask
    // keeps 0x80000005.
    out.ulVal = static_cast<ULONG>(static_cast<ULONGLONG>(wide.llVal) & 0xFFFFFFFFu);
    return S_OK;
}

// The default value of an optional parameter, in its declared type.
HRESULT MakeDefault(const DispParamInfo& p, VARIANT& out) {
    VariantInit(&out);
    // An omitted VARIANT without a default is passed as the standard "missing" marker, so the
    // member can tell it from a real value.
    if (p.vt == VT_VARIANT && !p.hasDefault) {
        out.vt = VT_ERROR;
        out.scode = DISP_E_PARAMNOTFOUND;
        return S_OK;
    }
    // Without a declared default this stays VT_EMPTY, which the conversion below turns into the
    // type's zero or an empty string.
    VARIANT def;
    VariantInit(&def);
    if (p.hasDefault) {
        def.vt = p.defaultVt;
        if (p.defaultVt == VT_BSTR)
            def.bstrVal = SysAllocStringU16(p.defaultText);
        else if (p.defaultVt == VT_I4)
            def.lVal = static_cast<LONG>(p.defaultNumber);
        else if (p.defaultVt == VT_BOOL)
            def.boolVal = p.defaultNumber != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        else
            def.dblVal = p.defaultNumber;
    }
    HRESULT hr = S_OK;
    if (p.vt == VT_VARIANT) {
        // Ownership of any string in def moves to out, so def must not be cleared on this path.
        out = def;
        return S_OK;
    }
    if (p.vt == VT_DISPATCH || p.vt == VT_UNKNOWN) {
        out.vt = p.vt;
    } else {
        hr = VariantChangeType(&out, &def, 0, p.vt);
    }
    VariantClear(&def);
    return hr;
}

// Where each parameter's argument sits in rgvarg (-1: not given).
HRESULT MapArguments(const CDispMember& m, const DISPPARAMS& dp, std::vector<int>& slot,
                     UINT* puArgErr) {
    const size_t np = m.params.size();
    const bool put = m.kind == DispKind::Put || m.kind == DispKind::PutRef;
    slot.assign(np, -1);
    // Named arguments occupy the front of rgvarg, so named argument k sits at index k.
    for (UINT k = 0; k < dp.cNamedArgs; ++k) {
        DISPID id = dp.rgdispidNamedArgs[k];
        size_t index = 0;
        // DISPID_PROPERTYPUT names the new value, which is the last parameter of a put. Other
        // identifiers are parameter positions, and in a put they may not reach that last one: with
        // two parameters only 0 is accepted.
        if (id == DISPID_PROPERTYPUT && put)
            index = np - 1;
        else if (id >= 0 && static_cast<size_t>(id) < np - (put ? 1 : 0))
            index = static_cast<size_t>(id);
        else {
            if (puArgErr != nullptr)
                *puArgErr = k;
            return DISP_E_PARAMNOTFOUND;
        }
        // The same parameter was named twice.
        if (slot[index] >= 0) {
            if (puArgErr != nullptr)
                *puArgErr = k;
            return DISP_E_PARAMNOTFOUND;
        }
        slot[index] = static_cast<int>(k);
    }
    // Positional arguments follow the named ones in reverse order. For a put with one index and a
    // named value, cArgs is 2 and cNamedArgs is 1: the value took slot[1] = 0 above, and the index
    // gets slot[0] = 2 - 1 - 0 = 1.
    const UINT positional = dp.cArgs - dp.cNamedArgs;
    for (UINT j = 0; j < positional; ++j) {
        if (j >= np)
            return DISP_E_BADPARAMCOUNT;
        UINT index = dp.cArgs - 1 - j;
        // This parameter was already given by name.
        if (slot[j] >= 0) {
            if (puArgErr != nullptr)
                *puArgErr = index;
            return DISP_E_PARAMNOTFOUND;
        }
        slot[j] = static_cast<int>(index);
    }
    return S_OK;
}

// Prepared arguments for one call: one variant per C++ parameter, plus what must be undone.
class CallFrame {
public:
    explicit CallFrame(size_t n) : args(n), owned(n, false), cells(n), viaVariant(n, nullptr) {
        for (size_t k = 0; k < n; ++k) {
            VariantInit(&args[k]);
            VariantInit(&cells[k]);
        }
    }
    // An argument that merely borrows the caller's value is left alone; clearing it would free
    // what the caller still owns. Cells belong to the frame, and a value moved out of one has been
    // reset by Finish.
    ~CallFrame() {
        for (size_t k = 0; k < args.size(); ++k) {
            if (owned[k])
                VariantClear(&args[k]);
            VariantClear(&cells[k]);
        }
    }
    // A copy would free the same values twice, and its references would still point into the first
    // frame's cells.
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // An in parameter: converted to the declared type (or passed as is for VARIANT).
    HRESULT In(size_t k, const DispParamInfo& p, VARIANT* arg) {
        if (p.vt == VT_VARIANT) {
            // A shallow copy: the caller keeps ownership, so owned stays false.
            args[k] = *arg;
            return S_OK;
        }
        if (p.vt == VT_RECORD) {
            // The by-reference bit is ignored, so a record is accepted held by value or by
            // reference.
            VARTYPE t = arg->vt & ~VT_BYREF;
            if (t != VT_RECORD || arg->pvRecord == nullptr)
                return DISP_E_TYPEMISMATCH;
            args[k] = *arg;
            return S_OK;
        }
        owned[k] = true;
        if (p.vt == VT_UI4)
            return ToUnsigned32(args[k], arg);
        return VariantChangeType(&args[k], arg, 0, p.vt);
    }
    // A default for a missing optional in parameter.
    HRESULT Default(size_t k, const DispParamInfo& p) {
        owned[k] = true;
        return MakeDefault(p, args[k]);
    }
    // A by-reference out parameter: the caller's storage of the declared type (for a record
    // also the caller's record held by value), or a variant the caller passed by reference,
    // which receives the value after the call.
    HRESULT Out(size_t k, const DispParamInfo& p, VARIANT* arg) {
        // The types match exactly, so the member writes straight into the caller's storage and
        // Finish has nothing to copy.
        if (arg->vt == (VT_BYREF | p.vt) || (p.vt == VT_RECORD && arg->vt == VT_RECORD)) {
            args[k] = *arg;
            return S_OK;
        }
        if (arg->vt != (VT_BYREF | VT_VARIANT) || arg->pvarVal == nullptr)
            return DISP_E_TYPEMISMATCH;
        if (p.vt == VT_VARIANT) {
            args[k] = *arg;
            return S_OK;
        }
        if (p.vt == VT_RECORD) {
            // The method writes a record of its own; the caller's variant receives a copy.
            owned[k] = true;
            viaVariant[k] = arg->pvarVal;
            return S_OK;
        }
        VARIANT& cell = cells[k];
        // A plain type starts with the caller's current value converted to the declared type.
        // Strings and objects, and values that do not convert, start from a fresh cell that has
        // only its type set.
        bool plain = p.vt != VT_BSTR && p.vt != VT_DISPATCH && p.vt != VT_UNKNOWN;
        if (!plain || FAILED(VariantChangeType(&cell, arg->pvarVal, 0, p.vt))) {
            VariantInit(&cell);
            cell.vt = p.vt;
        }
        Point(k, p.vt);
        viaVariant[k] = arg->pvarVal;
        return S_OK;
    }
    // The return value: a cell of the declared type, holding seed's number when one is given.
    void Retval(size_t k, VARTYPE vt, const VARIANT* seed) {
        if (vt == VT_RECORD) {
            owned[k] = true; // the adapter fills args[k] itself; freed unless handed over
            return;
        }
        cells[k].vt = vt;
        // The member receives a reference to the whole cell here, so it can set the type as well
        // as the value.
        if (vt == VT_VARIANT) {
            cells[k].vt = VT_EMPTY;
            args[k].vt = VT_BYREF | VT_VARIANT;
            args[k].pvarVal = &cells[k];
            return;
        }
        // The seed is the caller's result variant, read before Finish clears it. An integer 7
        // seeds a double result with 7.0; a seed that does not convert is ignored.
        if (seed != nullptr && IsPlainNumber(seed->vt) && IsPlainNumber(vt)) {
            VARIANT number;
            VariantInit(&number);
            if (SUCCEEDED(VariantChangeType(&number, seed, 0, vt)))
                cells[k] = number;
        }
        Point(k, vt);
    }
    // After a successful call: out values into the caller's variants, the result into *result.
    void Finish(size_t retval, bool hasRetval, VARTYPE vt, VARIANT* result) {
        for (size_t k = 0; k < args.size(); ++k) {
            if (viaVariant[k] != nullptr) {
                // A record out parameter was filled in args[k] (see Out), anything else in its
                // cell.
                VARIANT& value = args[k].vt == VT_RECORD ? args[k] : cells[k];
                // The caller's old value is released first, then the new one is moved in bitwise.
                // VariantInit empties the source without freeing it, so the destructor does not
                // release what the caller now owns.
                VariantClear(viaVariant[k]);
                *viaVariant[k] = value;
                VariantInit(&value);
            }
        }
        if (!hasRetval)
            return;
        VARIANT& value = vt == VT_RECORD ? args[retval] : cells[retval];
        // With no place for the result, the value stays in the frame and is freed with it.
        if (result != nullptr) {
            VariantClear(result);
            *result = value;
            VariantInit(&value);
        }
    }

    // One entry per parameter in declared order, with the return value, if there is one, last.
    std::vector<VARIANT> args;

private:
    void Point(size_t k, VARTYPE vt) {
        args[k].vt = VT_BYREF | vt;
        // The numeric, string and pointer members of a VARIANT's union share one address, so that
        // of llVal serves for each of them.
        args[k].byref = &cells[k].llVal;
    }

    std::vector<bool> owned;
    // Must not be resized after construction, because args holds pointers into it.
    std::vector<VARIANT> cells;
    // The caller's variant that Finish fills for each entry, or null when there is nothing to copy
    // back.
    std::vector<VARIANT*> viaVariant;
};

HRESULT PrepareParam(CallFrame& frame, size_t k, const DispParamInfo& p, DISPPARAMS& dp, int slot) {
    VARIANT* arg = slot >= 0 ? &dp.rgvarg[slot] : nullptr;
    // An optional in parameter explicitly marked as missing is treated like one not given, and so
    // gets its default.
    if (arg != nullptr && IsMissing(*arg) && p.optional && !p.out)
        arg = nullptr;
    if (arg == nullptr) {
        if (!p.optional)
            return DISP_E_PARAMNOTOPTIONAL;
        // An out parameter needs storage from the caller, so no default can stand in for it, even
        // when it is optional.
        if (p.out)
            return DISP_E_PARAMNOTOPTIONAL;
        return frame.Default(k, p);
    }
    return p.out ? frame.Out(k, p, arg) : frame.In(k, p, arg);
}

HRESULT CallMember(const CDispMember& m, void* self, CallFrame& frame) {
    // C++ exceptions must not cross the Invoke boundary, so they become a failure HRESULT here.
    try {
        return m.call(self, frame.args.data());
    } catch (...) {
        return AfxStatusFromCurrentException();
    }
}

} // namespace

HRESULT CDispTypeInfo::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
        *ppv = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CDispTypeInfo::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
    if (rgszNames == nullptr || pMemId == nullptr || cNames == 0)
        return E_INVALIDARG;
    // DISPID_UNKNOWN also marks a name as still unresolved for the loops below.
    for (UINT k = 0; k < cNames; ++k)
        pMemId[k] = DISPID_UNKNOWN;
    const std::u16string_view name = rgszNames[0] != nullptr ? rgszNames[0] : u"";
    bool known = false;
    bool allParams = true;
    // Several members may share the name, such as the get and put of a property. The first gives
    // the identifier, and the later ones can still resolve parameter names it lacks. A parameter's
    // identifier is its position, so the names of a member and its first parameter give {dispid,
    // 0}.
    for (const CDispMember& m : m_table->GetMembers()) {
        if (!DispNamesEqual(m.name, name))
            continue;
        if (!known)
            pMemId[0] = m.dispid;
        known = true;
        for (UINT k = 1; k < cNames; ++k)
            for (size_t p = 0; p < m.params.size(); ++p)
                if (pMemId[k] == DISPID_UNKNOWN && rgszNames[k] != nullptr &&
                    !m.params[p].name.empty() && DispNamesEqual(m.params[p].name, rgszNames[k]))
                    pMemId[k] = static_cast<MEMBERID>(p);
    }
    for (UINT k = 1; k < cNames; ++k)
        allParams = allParams && pMemId[k] != DISPID_UNKNOWN;
    // One unresolved name fails the whole call, but identifiers already found stay in pMemId.
    return known && allParams ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT CDispTypeInfo::Invoke(void* pvInstance, MEMBERID memid, WORD wFlags,
                              DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*,
                              UINT* puArgErr) {
    if (pvInstance == nullptr || pDispParams == nullptr)
        return E_INVALIDARG;
    if (pDispParams->cNamedArgs > pDispParams->cArgs ||
        (pDispParams->cArgs > 0 && pDispParams->rgvarg == nullptr) ||
        (pDispParams->cNamedArgs > 0 && pDispParams->rgdispidNamedArgs == nullptr))
        return E_INVALIDARG;
    const CDispMember* m = m_table->FindMember(memid, wFlags);
    if (m == nullptr || !m->call)
        return DISP_E_MEMBERNOTFOUND;
    std::vector<int> slot;
    HRESULT hr = MapArguments(*m, *pDispParams, slot, puArgErr);
    if (FAILED(hr))
        return hr;
    const size_t np = m->params.size();
    // The additional entry at index np holds the return value.
    CallFrame frame(np + (m->hasRetval ? 1 : 0));
    for (size_t k = 0; k < np; ++k) {
        hr = PrepareParam(frame, k, m->params[k], *pDispParams, slot[k]);
        if (FAILED(hr)) {
            // The reported index refers to rgvarg, not to the parameter list. A missing argument
            // has no place there, so nothing is reported for it.
            if (puArgErr != nullptr && slot[k] >= 0 && hr != DISP_E_PARAMNOTOPTIONAL)
                *puArgErr = static_cast<UINT>(slot[k]);
            return hr;
        }
    }
    if (m->hasRetval)
        frame.Retval(np, m->retvalVt, m->seedsResult ? pVarResult : nullptr);
    hr = CallMember(*m, pvInstance, frame);
    // After a failed call the result variant and the variants that receive copies keep their old
    // contents.
    if (SUCCEEDED(hr))
        frame.Finish(np, m->hasRetval, m->retvalVt, pVarResult);
    return hr;
}

HRESULT CDispTypeInfo::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                        DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    const std::u16string* name = nullptr;
    // DISPID_UNKNOWN asks about the interface itself; any other identifier takes the name of the
    // first member that has it.
    if (memid == DISPID_UNKNOWN) {
        name = &m_table->GetName();
    } else {
        for (const CDispMember& m : m_table->GetMembers())
            if (m.dispid == memid && name == nullptr)
                name = &m.name;
    }
    if (name == nullptr)
        return TYPE_E_ELEMENTNOTFOUND;
    // The caller owns the returned string. Each output is optional, and those with no data here
    // are set to null or 0.
    if (pBstrName != nullptr)
        *pBstrName = SysAllocStringU16(*name);
    if (pBstrDocString != nullptr)
        *pBstrDocString = nullptr;
    if (pdwHelpContext != nullptr)
        *pdwHelpContext = 0;
    if (pBstrHelpFile != nullptr)
        *pBstrHelpFile = nullptr;
    return S_OK;
}

HRESULT CDispTypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
    if (ppTLib == nullptr)
        return E_POINTER;
    *ppTLib = nullptr;
    CTypeLibrary* lib = CTypeLibrary::FindContaining(m_table);
    if (lib == nullptr)
        return TYPE_E_ELEMENTNOTFOUND;
    // The index is the interface's position in the library's list, written only if the caller
    // asked for it.
    const auto list = lib->GetInterfaces();
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k] == m_table && pIndex != nullptr)
            *pIndex = static_cast<UINT>(k);
    // The reference added here belongs to the caller.
    lib->AddRef();
    *ppTLib = lib;
    return S_OK;
}

HRESULT CDispTypeInfo::GetGuid(GUID* pGuid) {
    if (pGuid == nullptr)
        return E_POINTER;
    *pGuid = m_table->GetIID();
    return S_OK;
}
