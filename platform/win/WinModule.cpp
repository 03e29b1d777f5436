// Module handles, resource modules as data, and string resources.
#include "platform/win/WinModule.h"

#include "platform/sys/WideText.h"
#include "platform/win/ResourceModuleFile.h"

#include <dlfcn.h>
#include <map>
#include <memory>
#include <sys/auxv.h>
#include <unistd.h>

namespace {

// Loaded resource modules by handle (the handle is the address of the module's tables); they
// live until FreeLibrary or the end of the process.
std::map<HMODULE, std::unique_ptr<ResourceModuleFile>>& LoadedModules() {
    // A function-local static is built on first use, so code that runs during static
    // initialisation may already load modules.
    static std::map<HMODULE, std::unique_ptr<ResourceModuleFile>> modules;
    return modules;
}

ResourceModuleFile& BuiltInStrings() {
    static ResourceModuleFile strings;
    return strings;
}

HINSTANCE& ResourceHandle() {
    static HINSTANCE handle = nullptr;
    return handle;
}

// The instance handle is the address of a plain int, not of any tables, so it is compared first
// and mapped to the built-in strings. An unknown or null handle gives null, which callers must
// test.
const ResourceModuleFile* TablesOf(HMODULE module) {
    if (module == AfxGetInstanceHandle())
        return &BuiltInStrings();
    auto found = LoadedModules().find(module);
    return found != LoadedModules().end() ? found->second.get() : nullptr;
}

std::string ProgramPath() {
    char buffer[4096];
    // readlink writes no terminator, so the string is built from the returned length; -1 on
    // failure and 0 both end as an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The file the loader mapped this code from: the program, or the shared library it is part of.
std::string CodePath() {
    Dl_info code{};
    if (dladdr(reinterpret_cast<void*>(&CodePath), &code) == 0 || code.dli_fname == nullptr)
        return ProgramPath();
    // The program's own headers tell whether this code was mapped with the program.
    Dl_info program{};
    // AT_PHDR is the address of the program's headers in memory. When dladdr finds the same load
    // base for them and for this function, the code is linked into the program, and /proc gives
    // its full path where dli_fname may hold only the name it was started by.
    const auto* headers = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    if (headers != nullptr && dladdr(headers, &program) != 0 && program.dli_fbase == code.dli_fbase)
        return ProgramPath();
    return code.dli_fname;
}

} // namespace

HINSTANCE AfxGetInstanceHandle() {
    // Only the address matters: it is non-null, the same on every call, and cannot equal the
    // address of a loaded module's tables.
    static int module;
    return reinterpret_cast<HINSTANCE>(&module);
}

HINSTANCE AfxGetResourceHandle() {
    return ResourceHandle() != nullptr ? ResourceHandle() : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module) {
    ResourceHandle() = module;
}

HMODULE LoadLibraryExW(LPCWSTR fileName, void*, DWORD flags, std::string* why) {
    constexpr DWORD kAsData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE;
    // One data flag is enough. The mask is 0x62, so flags 0x01 (DONT_RESOLVE_DLL_REFERENCES alone)
    // are refused while 0x03 passes.
    if ((flags & kAsData) == 0) {
        if (why != nullptr)
            *why = "modules load only as data: their code is never run";
        return nullptr;
    }
    if (fileName == nullptr || *fileName == 0) {
        if (why != nullptr)
            *why = "no file name";
        return nullptr;
    }
    auto module = std::make_unique<ResourceModuleFile>();
    if (!module->LoadFile(Utf8FromWide(fileName), why))
        return nullptr;
    // The handle must be taken before the move empties the pointer. Each successful load makes its
    // own object, so loading one file twice gives two handles, each needing its own FreeLibrary.
    HMODULE handle = reinterpret_cast<HMODULE>(module.get());
    LoadedModules().emplace(handle, std::move(module));
    return handle;
}

BOOL FreeLibrary(HMODULE module) {
    // Forget the resource handle before its tables are destroyed, so that AfxLoadString falls back
    // to the instance handle.
    if (ResourceHandle() == module && module != nullptr)
        ResourceHandle() = nullptr;
    return LoadedModules().erase(module) != 0 ? TRUE : FALSE;
}

std::u16string GetModulePath(HMODULE module) {
    if (module == nullptr)
        return WideFromUtf8(ProgramPath());
    if (module == AfxGetInstanceHandle())
        return WideFromUtf8(CodePath());
    auto found = LoadedModules().find(module);
    return found != LoadedModules().end() ? WideFromUtf8(found->second->GetPath())
                                          : std::u16string();
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    const std::u16string path = GetModulePath(module);
    if (path.empty() || fileName == nullptr || size == 0)
        return 0;
    // One place is kept for the terminator. With size 10 and a path of 12 characters, 9 are copied
    // and 10 is returned to report the cut; with size 13 all 12 fit and 12 is returned.
    const DWORD copied = std::min<DWORD>(static_cast<DWORD>(path.size()), size - 1);
    std::copy(path.begin(), path.begin() + copied, fileName);
    fileName[copied] = 0;
    return copied < path.size() ? size : copied;
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
    const ResourceModuleFile* tables = TablesOf(module);
    const std::u16string* text =
        tables != nullptr ? tables->FindString(id, GetUserDefaultUILanguage()) : nullptr;
    if (text == nullptr || buffer == nullptr || bufferMax <= 0)
        return 0;
    // Unlike GetModuleFileNameW, a cut is not reported: a text of 8 characters with bufferMax 5
    // copies 4 and returns 4.
    const int copied = std::min(static_cast<int>(text->size()), bufferMax - 1);
    std::copy(text->begin(), text->begin() + copied, buffer);
    buffer[copied] = 0;
    return copied;
}

void AddModuleString(HINSTANCE instance, LANGID language, UINT id, LPCWSTR text) {
    if (instance == AfxGetInstanceHandle() && text != nullptr)
        BuiltInStrings().AddString(language, id, text);
}

bool AfxLoadString(UINT id, std::u16string& text) {
    // The first module that has the string wins, so a resource module overrides the built-in text.
    // Without a resource handle both entries are the instance handle.
    for (HINSTANCE module : {AfxGetResourceHandle(), AfxGetInstanceHandle()}) {
        const ResourceModuleFile* tables = TablesOf(module);
        if (const std::u16string* found =
                tables != nullptr ? tables->FindString(id, GetUserDefaultUILanguage()) : nullptr) {
            text = *found;
            return true;
        }
    }
    text.clear();
    return false;
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT) {
    std::u16string text;
    // The result is not needed: on a miss the text is empty and the box is still shown.
    AfxLoadString(idPrompt, text);
    return AfxMessageBox(text.c_str(), type);
}
