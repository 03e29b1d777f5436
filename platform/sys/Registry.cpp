// The registry functions over RegistryStore; each one that changes it holds a ChangeLock and
// commits once. An open key is a heap object holding the key's node
// and the access it was opened with; the handle is its address, checked against the set of live
// handles so a stale or foreign handle gives ERROR_INVALID_HANDLE rather than a crash.
#include "platform/sys/Registry.h"

#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using Node = RegistryStore::Node;
using Value = RegistryStore::Value;

struct OpenKey {
    // Shared ownership keeps the node alive after the key has left the tree, so Resolve can still
    // read its deleted flag through an open handle.
    std::shared_ptr<Node> node;
    REGSAM access = 0;
};

// The set has no lock of its own: it is read and changed while the caller holds the store's Lock
// or a BeginChange object. Being a local static, it is built on first use, so it also works during
// static initialisation.
std::set<OpenKey*>& LiveHandles() {
    static std::set<OpenKey*> handles;
    return handles;
}

// The roots are fixed numbers, not addresses of an OpenKey, so this test has to come before a
// handle is treated as a pointer.
bool IsPredefined(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// The node behind a handle, with the access the handle grants. Predefined roots grant everything.
LSTATUS Resolve(HKEY key, std::shared_ptr<Node>& node, REGSAM& access) {
    if (IsPredefined(key)) {
        node = RegistryStore::Instance().Root(key);
        access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto* open = reinterpret_cast<OpenKey*>(key);
    // The lookup compares the address without reading through it. It must stay ahead of the first
    // use of open, which may point to memory already freed.
    if (!key || !LiveHandles().count(open))
        return ERROR_INVALID_HANDLE;
    // A handle to a deleted key stays in the live set: calls through it fail here, but RegCloseKey
    // still has to free it.
    if (open->node->deleted)
        return ERROR_KEY_DELETED;
    node = open->node;
    access = open->access;
    return ERROR_SUCCESS;
}

// Every bit of needed must be granted. A handle opened with KEY_READ (0x20019) passes for
// KEY_QUERY_VALUE (0x0001) but gives ERROR_ACCESS_DENIED for KEY_SET_VALUE (0x0002). node is
// filled in even when access is denied, so callers must go by the status.
LSTATUS ResolveFor(HKEY key, REGSAM needed, std::shared_ptr<Node>& node) {
    REGSAM access = 0;
    const LSTATUS status = Resolve(key, node, access);
    if (status != ERROR_SUCCESS)
        return status;
    return (access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Splits "A\B\\C" into its names; leading, trailing and doubled separators are ignored.
std::vector<std::u16string> SplitPath(LPCWSTR path) {
    std::vector<std::u16string> names;
    std::u16string current;
    for (const std::u16string text = WideString(path); char16_t c : text) {
        if (c == u'\\') {
            if (!current.empty())
                names.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next name
            // is collected.
            current.clear();
        } else {
            current += c;
        }
    }
    // The last name has no separator after it to push it inside the loop.
    if (!current.empty())
        names.push_back(std::move(current));
    return names;
}

// Gives null at the first missing name. An empty list returns the starting node itself, so opening
// an empty path yields a second handle to the same key.
std::shared_ptr<Node> Walk(std::shared_ptr<Node> node, const std::vector<std::u16string>& names) {
    for (const auto& name : names) {
        node = RegistryStore::FindChild(*node, name);
        if (!node)
            return nullptr;
    }
    return node;
}

// The caller owns the handle until RegCloseKey deletes the object. The access is stored as
// requested and tested later by ResolveFor, on each call that needs a right.
HKEY NewHandle(std::shared_ptr<Node> node, REGSAM access) {
    auto* open = new OpenKey{std::move(node), access};
    LiveHandles().insert(open);
    return reinterpret_cast<HKEY>(open);
}

// Called after the tree has been changed. A failed write is reported, but nothing here undoes the
// change in memory.
LSTATUS Committed() {
    return RegistryStore::Instance().Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Copies data into a caller's buffer with the size protocol of the query functions.
LSTATUS CopyOut(const std::vector<BYTE>& data, LPBYTE out, LPDWORD size) {
    // Without a size the room in a buffer is unknown, so that pair is refused. With both null the
    // caller only wants to know that the value exists, or its type.
    if (!size)
        return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(data.size());
    // The same variable carries the room in and the size out, so the room is saved before it is
    // overwritten. For 10 bytes of data and a room of 4, the caller gets 10 back with
    // ERROR_MORE_DATA and nothing is copied.
    const DWORD room = *size;
    *size = needed;
    if (!out)
        return ERROR_SUCCESS;
    if (room < needed)
        return ERROR_MORE_DATA;
    // Empty data may have a null data() pointer, which memcpy must not be given.
    if (needed)
        std::memcpy(out, data.data(), needed);
    return ERROR_SUCCESS;
}

// Sizes are in characters, and the terminator counts for the room but not for the result. A
// three-letter name needs a room of 4, and 3 is written back both on success and when the buffer
// is too small.
LSTATUS CopyName(const std::u16string& name, LPWSTR out, LPDWORD chars) {
    if (!out || !chars)
        return ERROR_INVALID_PARAMETER;
    if (*chars < name.size() + 1) {
        *chars = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    *chars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The key at lpSubKey below hKey, created (with the keys on its way) when missing.
LSTATUS CreatePath(HKEY hKey, LPCWSTR lpSubKey, std::shared_ptr<Node>& node, bool& created) {
    REGSAM access = 0;
    if (const LSTATUS status = Resolve(hKey, node, access); status != ERROR_SUCCESS)
        return status;
    const auto names = SplitPath(lpSubKey);
    // Walk works on its own copy of the pointer, so node still refers to the base key if the path
    // has to be created below.
    std::shared_ptr<Node> existing = Walk(node, names);
    created = !existing;
    if (existing) {
        node = std::move(existing);
        return ERROR_SUCCESS;
    }
    // The right is needed only when something is missing; an existing key is found without it.
    if (!(access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    // This starts again from the base key and also passes names that already exist, so it relies
    // on AddChild handing back an existing child instead of adding a second one.
    for (const auto& name : names)
        node = RegistryStore::AddChild(*node, name);
    return ERROR_SUCCESS;
}

std::vector<BYTE> StoredData(DWORD type, const BYTE* data, DWORD size);

// An existing value is overwritten in place and keeps its position and its stored name; a new one
// goes to the end. This keeps RegEnumValueW in the order of first setting.
void StoreValue(Node& node, const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
    Value* value = RegistryStore::FindValue(node, name);
    if (!value) {
        node.values.push_back(Value{name, REG_NONE, {}});
        value = &node.values.back();
    }
    value->type = type;
    value->data = StoredData(type, data, size);
}

// Texts are kept as given up to their first terminator, and always stored with one.
std::vector<BYTE> StoredData(DWORD type, const BYTE* data, DWORD size) {
    std::vector<BYTE> bytes(data, data + size);
    // Types other than the two text types are kept byte for byte, including REG_MULTI_SZ with its
    // inner terminators.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return bytes;
    // Halving the size drops an odd last byte. The bytes are copied rather than read through a
    // cast pointer because the caller's data need not be aligned for 16-bit characters.
    std::u16string text(size / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    // With no terminator, find returns npos, the largest value, and min keeps the whole text. Ten
    // bytes holding "ab", a terminator and "cd" are cut to 2 characters and stored as 6 bytes;
    // empty input is stored as 2 zero bytes.
    text.resize(std::min(text.find(u'\0'), text.size()));
    bytes.assign((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

} // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // Held to the end, so the key cannot be deleted between the walk and the registration of its
    // handle.
    auto lock = RegistryStore::Instance().Lock();
    std::shared_ptr<Node> node;
    REGSAM access = 0;
    if (const LSTATUS status = Resolve(hKey, node, access); status != ERROR_SUCCESS)
        return status;
    node = Walk(node, SplitPath(lpSubKey));
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(std::move(node), samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return RegOpenKeyExW(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

// The unnamed parameters are ignored: a key asked for with REG_OPTION_VOLATILE is created and
// committed like any other.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    auto change = RegistryStore::Instance().BeginChange();
    std::shared_ptr<Node> node;
    bool created = false;
    LSTATUS status = CreatePath(hKey, lpSubKey, node, created);
    if (status == ERROR_SUCCESS && lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // Opening an existing key changes nothing, so the commit is skipped.
    if (status == ERROR_SUCCESS && created)
        status = Committed();
    if (status == ERROR_SUCCESS) // on failure the caller gets no handle to close
        *phkResult = NewHandle(std::move(node), samDesired);
    return status;
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, phkResult, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
    if (IsPredefined(hKey))
        return ERROR_SUCCESS;
    auto lock = RegistryStore::Instance().Lock();
    auto* open = reinterpret_cast<OpenKey*>(hKey);
    // erase returns 0 for an address that is not in the set, so a second close of the same handle
    // fails here instead of deleting twice. The deleted flag is not checked, so handles to deleted
    // keys can be closed too.
    if (!hKey || !LiveHandles().erase(open))
        return ERROR_INVALID_HANDLE;
    delete open;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
    auto lock = RegistryStore::Instance().Lock();
    std::shared_ptr<Node> node;
    if (const LSTATUS status = ResolveFor(hKey, KEY_QUERY_VALUE, node); status != ERROR_SUCCESS)
        return status;
    const Value* value = RegistryStore::FindValue(*node, WideString(lpValueName));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    // Written before the copy, so the caller learns the type even when the buffer is too small.
    if (lpType)
        *lpType = value->type;
    return CopyOut(value->data, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
    // Null data is accepted with a size of 0 and stores an empty value.
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    if (dwType == REG_DWORD && cbData != 4)
        return ERROR_INVALID_PARAMETER;
    auto change = RegistryStore::Instance().BeginChange();
    std::shared_ptr<Node> node;
    if (const LSTATUS status = ResolveFor(hKey, KEY_SET_VALUE, node); status != ERROR_SUCCESS)
        return status;
    StoreValue(*node, WideString(lpValueName), dwType, lpData, cbData);
    return Committed();
}

LSTATUS RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD) {
    if (dwType != REG_SZ || !lpData)
        return ERROR_INVALID_PARAMETER;
    auto change = RegistryStore::Instance().BeginChange();
    std::shared_ptr<Node> node;
    bool created = false;
    if (const LSTATUS status = CreatePath(hKey, lpSubKey, node, created); status != ERROR_SUCCESS)
        return status;
    // The length is measured from the text and includes the terminator; the caller's size
    // parameter is ignored.
    const auto size = static_cast<DWORD>((WideLength(lpData) + 1) * sizeof(WCHAR));
    StoreValue(*node, std::u16string(), REG_SZ, reinterpret_cast<const BYTE*>(lpData), size);
    // One commit covers both the value and the keys CreatePath may have added.
    return Committed();
}

LSTATUS RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, LONG* lpcbData) {
    // The calls below take this lock again, so it has to be re-entrant. Holding it across them
    // keeps the key unchanged between open, query and close.
    auto lock = RegistryStore::Instance().Lock();
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    DWORD type = 0;
    // The caller's count is a LONG, while the query works on a DWORD, so a local copy goes in and
    // is written back at the end.
    DWORD size = lpcbData ? static_cast<DWORD>(*lpcbData) : 0;
    status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(lpData),
                              lpcbData ? &size : nullptr);
    RegCloseKey(key);
    // When the value is missing, RegQueryValueExW returns before it touches the size, so size
    // still holds the caller's room for this second copy. The two zero bytes are the terminator of
    // an empty text.
    if (status == ERROR_FILE_NOT_FOUND) {
        // A key without a default value reads as empty text.
        status = CopyOut(std::vector<BYTE>(2, 0), reinterpret_cast<LPBYTE>(lpData),
                         lpcbData ? &size : nullptr);
    } else if (status == ERROR_SUCCESS && type != REG_SZ) {
        return ERROR_INVALID_DATA;
    }
    if (lpcbData)
        *lpcbData = static_cast<LONG>(size);
    return status;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    auto change = RegistryStore::Instance().BeginChange();
    std::shared_ptr<Node> node;
    if (const LSTATUS status = ResolveFor(hKey, KEY_SET_VALUE, node); status != ERROR_SUCCESS)
        return status;
    const std::u16string name = WideString(lpValueName);
    const auto it = std::find_if(node->values.begin(), node->values.end(), [&](const Value& v) {
        return RegistryStore::SameName(v.name, name);
    });
    if (it == node->values.end())
        return ERROR_FILE_NOT_FOUND;
    // Later values move down one index, so a caller that deletes while enumerating must ask for
    // the same index again.
    node->values.erase(it);
    return Committed();
}

namespace {

LSTATUS DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool tree) {
    auto change = RegistryStore::Instance().BeginChange();
    std::shared_ptr<Node> node;
    REGSAM access = 0;
    if (const LSTATUS status = Resolve(hKey, node, access); status != ERROR_SUCCESS)
        return status;
    const auto names = SplitPath(lpSubKey);
    std::shared_ptr<Node> target = Walk(node, names);
    if (!target)
        return ERROR_FILE_NOT_FOUND;
    // An empty path means the target is the key behind hKey. It is emptied but stays in the tree,
    // and its handle remains usable.
    if (names.empty()) {
        if (!tree)
            return ERROR_INVALID_PARAMETER; // a key cannot delete itself through its own handle
        // Marking must come before the clear, after which the children can no longer be reached
        // from here. Handles still open on them then answer ERROR_KEY_DELETED.
        for (auto& child : target->children)
            RegistryStore::MarkDeleted(*child);
        target->children.clear();
        target->values.clear();
        return Committed();
    }
    if (!tree && !target->children.empty())
        return ERROR_ACCESS_DENIED;
    // The path has at least one name here, so the target was reached as a child and has a parent
    // to be removed from.
    RegistryStore::RemoveChild(*target->parent, target.get());
    return Committed();
}

} // namespace

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    return DeleteKey(hKey, lpSubKey, false);
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    return DeleteKey(hKey, lpSubKey, true);
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    auto lock = RegistryStore::Instance().Lock();
    std::shared_ptr<Node> node;
    if (const LSTATUS status = ResolveFor(hKey, KEY_QUERY_VALUE, node); status != ERROR_SUCCESS)
        return status;
    // Callers count up from 0 until this status. The index refers to the list as it is now, not to
    // a snapshot taken at the first call.
    if (dwIndex >= node->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = node->values[dwIndex];
    // The name is copied first. If the data buffer then proves too small, the name and type have
    // already been written.
    LSTATUS status = CopyName(value.name, lpValueName, lpcchValueName);
    if (status != ERROR_SUCCESS)
        return status;
    if (lpType)
        *lpType = value.type;
    return CopyOut(value.data, lpData, lpcbData);
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    auto lock = RegistryStore::Instance().Lock();
    std::shared_ptr<Node> node;
    if (const LSTATUS status = ResolveFor(hKey, KEY_ENUMERATE_SUB_KEYS, node);
        status != ERROR_SUCCESS)
        return status;
    if (dwIndex >= node->children.size())
        return ERROR_NO_MORE_ITEMS;
    const LSTATUS status = CopyName(node->children[dwIndex]->name, lpName, lpcchName);
    if (status != ERROR_SUCCESS)
        return status;
    // No class is stored, so it reads as empty text. The room is tested here because the next step
    // sets it to 0.
    if (lpClass && lpcchClass && *lpcchClass)
        lpClass[0] = 0;
    if (lpcchClass)
        *lpcchClass = 0;
    // No write time is kept; the caller gets a zero FILETIME.
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    auto lock = RegistryStore::Instance().Lock();
    std::shared_ptr<Node> node;
    if (const LSTATUS status = ResolveFor(hKey, KEY_QUERY_VALUE, node); status != ERROR_SUCCESS)
        return status;
    // Name lengths are in characters without the terminator, data sizes in bytes. With values
    // named "a" and "Path" the longest name is 4, and RegEnumValueW needs a buffer of 5. All three
    // stay 0 for an empty key.
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (const auto& child : node->children)
        maxKey = std::max(maxKey, static_cast<DWORD>(child->name.size()));
    for (const auto& v : node->values) {
        maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
    }
    // Each output is optional, so null pointers are skipped.
    const auto put = [](LPDWORD p, DWORD v) {
        if (p)
            *p = v;
    };
    // This reads the caller's room, so it has to run before the count is set to 0.
    if (lpClass && lpcchClass && *lpcchClass)
        lpClass[0] = 0;
    put(lpcchClass, 0);
    put(lpcSubKeys, static_cast<DWORD>(node->children.size()));
    put(lpcbMaxSubKeyLen, maxKey);
    put(lpcbMaxClassLen, 0);
    put(lpcValues, static_cast<DWORD>(node->values.size()));
    put(lpcbMaxValueNameLen, maxName);
    put(lpcbMaxValueLen, maxData);
    put(lpcbSecurityDescriptor, 0);
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}
