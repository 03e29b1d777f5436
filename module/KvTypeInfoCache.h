// The type information of the module's interfaces, taken from its registered type library
// "KvPlotvias" 1.0 and kept per thread: the library is loaded when a thread first asks for an
// interface it has not cached, and every answer is kept until the thread ends.
//
// Dispatch parts find their type information through the runtime's provider; the module
// installs this cache there (InstallAsProvider) once its type library is registered.
#pragma once

#include "plotvia/ITypeInfo.h"

#include <string>
#include <unordered_map>

inline constexpr GUID LIBID_KvPlotvias = {
    0xA08200BE, 0x61BC, 0x43B2, {0xA5, 0xE6, 0xFD, 0xFB, 0x87, 0x2A, 0xD2, 0x7D}};

class KvTypeInfoCache {
public:
    KvTypeInfoCache() = default;
    ~KvTypeInfoCache(); // releases every cached type information
    KvTypeInfoCache(const KvTypeInfoCache&) = delete;
    KvTypeInfoCache& operator=(const KvTypeInfoCache&) = delete;

    // The calling thread's cache, made on its first use.
    static KvTypeInfoCache& ForThisThread();

    // The type information of interface iid from the calling thread's cache, without an added
    // reference (the cache keeps its own), or null. When the type library cannot be loaded a
    // message box "KvTypeInfoCache::GetTypeInfoOfGuid\n\nInvalid Type Library:  <status in hex>"
    // is shown, each time.
    static ITypeInfo* GetTypeInfoOfGuid(REFIID iid);

    // Makes dispatch parts of the module's interfaces take their type information from the cache
    // (one reference added for each caller); interfaces the module's library does not list keep
    // the runtime's own lookup. Uninstall returns to the runtime's lookup for all.
    static void InstallAsProvider();
    static void UninstallAsProvider();

private:
    ITypeInfo* Find(REFIID iid);

    std::unordered_map<std::u16string, ITypeInfo*> m_infos;
};
