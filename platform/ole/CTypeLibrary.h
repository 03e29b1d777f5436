// A type library defined in code: an identifier, a name, a version and the member tables of
// its interfaces. It registers itself in the process at construction; LoadRegTypeLib hands it
// out once it is also registered in the registry (RegisterTypeLib / AfxOleRegisterTypeLib).
//
//     const CTypeLibrary kvPlotvias(LIBID_KvPlotvias, u"KvPlotvias", 1, 0,
//         {&kvPlotviaTable, &kvTrendsTable, ...});
//
// The interfaces may also be named by identifier: the library then lists the member table
// registered for each (CDispInterface::Lookup) when it is asked, and leaves out an identifier
// that has no table in the process.
//
//     const CTypeLibrary kvPlotvias(LIBID_KvPlotvias, u"KvPlotvias", 1, 0,
//         {IID_IKvPlotvia, IID_IKvTrends, ...});
#pragma once

#include "platform/ole/DispTable.h"
#include "plotvia/ITypeInfo.h"

#include <initializer_list>
#include <string>
#include <vector>

class CTypeLibrary : public ITypeLib {
public:
    CTypeLibrary(REFGUID libid, LPCOLESTR name, WORD verMajor, WORD verMinor,
                 std::initializer_list<const CDispInterface*> interfaces);
    CTypeLibrary(REFGUID libid, LPCOLESTR name, WORD verMajor, WORD verMinor,
                 std::initializer_list<IID> interfaces);
    virtual ~CTypeLibrary();
    CTypeLibrary(const CTypeLibrary&) = delete;
    CTypeLibrary& operator=(const CTypeLibrary&) = delete;

    // ---- ITypeLib (a static object: AddRef and Release do not delete) --------------------------
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    UINT GetTypeInfoCount() override;
    HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTInfo) override; // TYPE_E_ELEMENTNOTFOUND
    HRESULT GetLibAttr(GUID* pLibId, WORD* pMajor, WORD* pMinor) override;

    // ---- getters ------------------------------------------------------------------------------
    const GUID& GetLibId() const { return m_libid; }
    const std::u16string& GetName() const { return m_name; }
    WORD GetMajor() const { return m_major; }
    WORD GetMinor() const { return m_minor; }
    // The member tables of the library's interfaces, in the listed order.
    std::vector<const CDispInterface*> GetInterfaces() const;

    // The library of this process with that identifier, the same major version and at least
    // that minor version, or null. FindLibId ignores the version.
    static CTypeLibrary* Find(REFGUID libid, WORD verMajor, WORD verMinor);
    static CTypeLibrary* FindLibId(REFGUID libid);
    // The library that lists this table, or null.
    static CTypeLibrary* FindContaining(const CDispInterface* table);

private:
    GUID m_libid;
    std::u16string m_name;
    WORD m_major;
    WORD m_minor;
    std::vector<const CDispInterface*> m_interfaces;
    std::vector<IID> m_iids;
};
