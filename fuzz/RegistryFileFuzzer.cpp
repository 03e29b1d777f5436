// The registry file as found on disk: a file that does not load is kept byte for byte as
// "<file>.corrupt" by the first change; the file a change writes loads cleanly and is written
// again unchanged by the next change.
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string g_path;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Change() {
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\FuzzCheck", &key) != ERROR_SUCCESS)
        return false;
    const DWORD one = 1;
    const LSTATUS status =
        RegSetValueExW(key, u"Check", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/plotvia-fuzz-registry-XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    g_path = std::string(pattern) + "/registry";
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(g_path).parent_path()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path dir = std::filesystem::path(g_path).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::remove(entry.path());
    std::ofstream(g_path, std::ios::binary) << text;
    RegistryStore& store = RegistryStore::Instance();
    store.UseFile(g_path);
    const bool damaged = !store.LoadError().empty();
    if (!Change())
        std::abort();
    if (damaged != std::filesystem::exists(g_path + ".corrupt") ||
        (damaged && ReadAll(g_path + ".corrupt") != text))
        std::abort();
    const std::string written = ReadAll(g_path);
    store.Reload();
    if (!store.LoadError().empty() || !Change() || ReadAll(g_path) != written)
        std::abort();
    store.UseMemory();
    return 0;
}
