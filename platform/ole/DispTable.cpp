// Member tables: building members from method signatures, and the registry of tables by
// interface identifier.
#include "platform/ole/DispTable.h"
#include "platform/ole/CDispTypeInfo.h"
#include "platform/ole/VarTypeSize.h"

#include <algorithm>

namespace {

// The adapter still moves the C++ type's bytes, so an override may change the meaning of a value
// but not its size: VT_I2 can become VT_BOOL, both two bytes, but not VT_I4. VT_EMPTY means no
// override. The error is thrown while the table is being built.
void CheckOverride(const std::u16string& member, VARTYPE declared, VARTYPE wanted) {
    if (wanted == VT_EMPTY || wanted == declared)
        return;
    size_t a = VarTypeScalarSize(declared);
    if (a == 0 || a != VarTypeScalarSize(wanted))
        throw std::logic_error("member table: type override does not fit the C++ parameter of " +
                               std::string(member.begin(), member.end()));
}

DispParamInfo FromArg(const DispArg& a, VARTYPE cppVt, bool cppOut) {
    DispParamInfo p;
    p.name = a.name;
    p.vt = a.vt != VT_EMPTY ? a.vt : cppVt;
    p.out = cppOut;
    p.optional = a.optional;
    p.hasDefault = a.hasDefault;
    p.defaultVt = a.defaultVt;
    p.defaultNumber = a.defaultNumber;
    p.defaultText = a.defaultText;
    return p;
}

// Tables are namespace-scope objects in several files, whose construction order is not fixed. The
// first one to register creates this list, which is therefore also destroyed after them, so their
// destructors can still use it.
std::vector<const CDispInterface*>& Tables() {
    static std::vector<const CDispInterface*> tables;
    return tables;
}

// Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97); accented letters must match
// exactly.
char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

} // namespace

bool DispNamesEqual(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (Fold(a[k]) != Fold(b[k]))
            return false;
    return true;
}

CDispMember& CDispMember::Type(VARTYPE vt) {
    // For a put, the value is the last parameter, where MakeMember placed it; index parameters
    // take their override through DispArg::Type. The check compares with the type currently held,
    // which an earlier override may have set.
    if ((kind == DispKind::Put || kind == DispKind::PutRef) && !params.empty()) {
        CheckOverride(name, params.back().vt, vt);
        params.back().vt = vt;
    } else if (hasRetval) {
        CheckOverride(name, retvalVt, vt);
        retvalVt = vt;
    } else {
        throw std::logic_error("member table: nothing to retype in " +
                               std::string(name.begin(), name.end()));
    }
    return *this;
}

CDispMember plv_disp::MakeMember(DISPID dispid, const WCHAR* name, DispKind kind,
                                 std::initializer_list<DispArg> args, std::vector<VARTYPE> cppTypes,
                                 std::vector<bool> cppOut, CDispMember::Call call) {
    CDispMember m;
    m.dispid = dispid;
    m.name = name;
    m.kind = kind;
    m.call = std::move(call);
    size_t names = args.size();
    size_t cpp = cppTypes.size();
    bool put = kind == DispKind::Put || kind == DispKind::PutRef;
    // One C++ parameter more than names is the put value or the return value. A get with no names
    // and a LONG* method has 0 + 1 == 1, so its result is VT_I4; a method with two names and two
    // parameters has no result.
    bool trailing = names + 1 == cpp;
    // A put must have its unnamed value, and for other kinds the extra parameter must be a
    // pointer. cppOut.back() is reached only when trailing holds, which guarantees at least one
    // element.
    if (!(names == cpp || trailing) || (put && !trailing) || (trailing && !put && !cppOut.back()))
        throw std::logic_error("member table: parameter names do not match the method of " +
                               std::string(m.name.begin(), m.name.end()));
    size_t k = 0;
    for (const DispArg& a : args) {
        CheckOverride(m.name, cppTypes[k], a.vt);
        m.params.push_back(FromArg(a, cppTypes[k], cppOut[k]));
        ++k;
    }
    if (trailing && put) {
        // The value parameter is stored without a name, so it can only be passed by position or as
        // the put's own argument.
        m.params.push_back(FromArg(DispArg(u""), cppTypes.back(), false));
    } else if (trailing) {
        m.hasRetval = true;
        m.retvalVt = cppTypes.back();
    }
    return m;
}

// No call is bound, and there is no C++ signature to take types from: an argument without a type
// becomes VT_VARIANT, and each parameter is recorded as an in parameter.
CDispMember DispDeclare(DISPID dispid, const WCHAR* name, std::initializer_list<DispArg> args,
                        VARTYPE retvalVt) {
    CDispMember m;
    m.dispid = dispid;
    m.name = name;
    m.kind = DispKind::Method;
    for (const DispArg& a : args)
        m.params.push_back(FromArg(a, a.vt != VT_EMPTY ? a.vt : VARTYPE{VT_VARIANT}, false));
    m.hasRetval = retvalVt != VT_EMPTY;
    m.retvalVt = retvalVt;
    return m;
}

CDispInterface::CDispInterface(REFIID iid, const WCHAR* name,
                               std::initializer_list<CDispMember> members)
    : m_iid(iid), m_name(name), m_members(members), m_typeInfo(new CDispTypeInfo(this)) {
    // The list and the type information both keep this address, so the table must stay where it
    // was constructed.
    Tables().push_back(this);
}

CDispInterface::~CDispInterface() {
    // The table leaves the list before its type information is deleted, so Lookup cannot return a
    // half-destroyed table. Pointers from GetTypeInfo are usable only while the table lives.
    auto& tables = Tables();
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
    delete static_cast<CDispTypeInfo*>(m_typeInfo);
}

// An exact kind match returns at once; otherwise the last near match with the same DISPID is used.
// A put (4) thus finds a member that has only a putref (8), and a method call (1) finds a get (2),
// but a put never resolves to a get or method.
const CDispMember* CDispInterface::FindMember(DISPID dispid, WORD flags) const {
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const CDispMember* fallback = nullptr;
    for (const CDispMember& m : m_members) {
        if (m.dispid != dispid)
            continue;
        WORD kind = static_cast<WORD>(m.kind);
        if (put) {
            if ((kind & flags) != 0)
                return &m;
            if (m.kind == DispKind::Put || m.kind == DispKind::PutRef)
                fallback = &m;
        } else if (m.kind == DispKind::Method || m.kind == DispKind::Get) {
            if ((kind & flags) != 0)
                return &m;
            if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0)
                fallback = &m; // a method called as a property or the reverse
        }
    }
    return fallback;
}

// A get and a put may share a name; the one listed first is returned, so callers that need a
// particular kind go on by DISPID and flags.
const CDispMember* CDispInterface::FindMember(std::u16string_view name) const {
    for (const CDispMember& m : m_members)
        if (DispNamesEqual(m.name, name))
            return &m;
    return nullptr;
}

ITypeInfo* CDispInterface::GetTypeInfo() const {
    m_typeInfo->AddRef();
    return m_typeInfo;
}

// If two tables carry the same identifier, the one registered first is returned.
const CDispInterface* CDispInterface::Lookup(REFIID iid) {
    for (const CDispInterface* t : Tables())
        if (t->GetIID() == iid)
            return t;
    return nullptr;
}
