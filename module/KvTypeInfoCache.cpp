/*
 * Answers requests for an interface's type information from a per-thread map, filled on demand
 * from the registered type library. Once installed, ProvideWithReference receives the runtime's
 * requests and decides between this cache and an interface's own member table. Find does the
 * loading and owns one reference per stored entry, which the destructor releases when the thread
 * ends.
 */
#include "module/KvTypeInfoCache.h"

#include "platform/ole/CTypeLibrary.h"
#include "platform/ole/DispTable.h"
#include "platform/win/WinUser.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"

#include <cstdio>
#include <cstring>

namespace {

// English, as the library's names are.
constexpr LCID kLibraryLocale = 9;

void ReportInvalidLibrary(HRESULT status) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "KvTypeInfoCache::GetTypeInfoOfGuid\n\nInvalid Type Library:  %x",
                  static_cast<unsigned>(status));
    const std::u16string message(text, text + std::strlen(text)); // ASCII
    AfxMessageBox(message.c_str(), MB_OK);
}

// The module's interfaces from the cache; those of other components (the time service, sample
// sources) from their own member tables, as before.
ITypeInfo* ProvideWithReference(REFIID iid) {
    CTypeLibrary* ours = CTypeLibrary::FindLibId(LIBID_KvPlotvias);
    ITypeInfo* listed = nullptr;
    // This call only tests whether the module's library lists the interface; the answer itself
    // comes from the cache, so the reference gained here is dropped below.
    if (ours == nullptr || FAILED(ours->GetTypeInfoOfGuid(iid, &listed))) {
        const CDispInterface* table = CDispInterface::Lookup(iid);
        return table != nullptr ? table->GetTypeInfo() : nullptr;
    }
    listed->Release();
    ITypeInfo* info = KvTypeInfoCache::GetTypeInfoOfGuid(iid);
    // The cache's own reference must outlast this caller's Release, hence one more for the caller.
    if (info != nullptr)
        info->AddRef();
    return info;
}

} // namespace

KvTypeInfoCache::~KvTypeInfoCache() {
    for (auto& entry : m_infos)
        entry.second->Release();
}

KvTypeInfoCache& KvTypeInfoCache::ForThisThread() {
    thread_local KvTypeInfoCache cache;
    return cache;
}

ITypeInfo* KvTypeInfoCache::GetTypeInfoOfGuid(REFIID iid) {
    return ForThisThread().Find(iid);
}

void KvTypeInfoCache::InstallAsProvider() {
    SetDispTypeInfoProvider(&ProvideWithReference);
}

void KvTypeInfoCache::UninstallAsProvider() {
    SetDispTypeInfoProvider(nullptr);
}

ITypeInfo* KvTypeInfoCache::Find(REFIID iid) {
    // The text form of the identifier gives the map a key it can hash.
    const std::u16string key = GuidToString(iid);
    auto found = m_infos.find(key);
    if (found != m_infos.end())
        return found->second;

    ITypeLib* library = nullptr;
    const HRESULT status = LoadRegTypeLib(LIBID_KvPlotvias, 1, 0, kLibraryLocale, &library);
    if (FAILED(status) || library == nullptr) {
        ReportInvalidLibrary(status);
        return nullptr;
    }
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfoOfGuid(iid, &info)))
        info = nullptr;
    library->Release();
    // The reference from GetTypeInfoOfGuid passes to the map. A null result is not stored, so the
    // next request for that interface loads the library again.
    if (info != nullptr)
        m_infos.emplace(key, info);
    return info;
}
