// The registry's storage: one tree per root (per user, per machine) held in memory and kept in a
// text file, or in memory only.
//
// Where it lives: the environment variable PLOTVIA_REGISTRY chooses; "memory" keeps everything in
// memory, any other non-empty value is the path of the file; without it the file is
// $XDG_CONFIG_HOME/plotvia/registry (or ~/.config/plotvia/registry). The file is read on first use.
// A change is a read-modify-write under an advisory lock of the file: the file is read again, the
// change made to what it holds, and a new file renamed over the old one, so processes sharing the
// file keep each other's changes and a crash leaves either the old or the new contents. A file
// that cannot be parsed is reported on standard error and the registry starts empty; the first
// change then keeps the damaged file as "<file>.corrupt" (or "<file>.corrupt.1", ".2" ... when
// that name is taken; reported too) before writing, so no damaged contents are ever lost.
//
// File format (UTF-8 text, one item per line):
//   plotvia-registry 1
//   [HKEY_CURRENT_USER\Software\Brennick\XY\Options]
//   "XYExcludeInvalid"=sz:"-1"
//   "ApplicationLook"=dword:3401
//   @=sz:""                        (the key's default value)
//   "Blob"=hex(3):01ff             (any other type: its number and the bytes in hex)
// Names and texts escape '%', '"', '[', ']' and control characters as %XX; key names also '\\'.
// Only keys with values, and keys without subkeys, get a line: the others follow from the paths.
#pragma once

#include "platform/sys/Registry.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RegistryStore {
public:
    struct Value {
        std::u16string name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    struct Node {
        std::u16string name;
        Node* parent = nullptr;
        bool deleted = false;
        std::vector<std::shared_ptr<Node>> children; // kept sorted by name, letter case ignored
        std::vector<Value> values;                   // in the order first set
        ~Node();                                     // takes deep trees apart without recursing
    };

    // Held by every function that changes the registry: the store's lock and, with a file, the
    // file's advisory lock, with the tree brought up to date with the file first.
    class ChangeLock {
    public:
        explicit ChangeLock(RegistryStore& store);
        ~ChangeLock();
        ChangeLock(const ChangeLock&) = delete;
        ChangeLock& operator=(const ChangeLock&) = delete;

    private:
        RegistryStore& m_store;
        std::unique_lock<std::recursive_mutex> m_lock;
    };

    // ---- the process-wide store -------------------------------------------------------------
    static RegistryStore& Instance();

    // ---- choosing the storage (tests and tools) ---------------------------------------------
    // Drops every key and keeps further changes in memory only.
    void UseMemory();
    // Reads the registry from path (missing file: empty) and keeps it there from now on.
    void UseFile(const std::string& path);
    // Forgets the contents and reads them again from the file in use (a reopen).
    void Reload();
    bool IsMemoryOnly() const { return m_path.empty(); }
    const std::string& FilePath() const { return m_path; }
    // The problem found when the file was last read ("" when it read cleanly).
    const std::string& LoadError() const { return m_loadError; }
    // Why the file could not be written the last time a change was to be saved ("PATH: is not a
    // regular file"); empty after a save that succeeded.
    const std::string& WriteError() const { return m_writeError; }
    // The default location described above ("" when no home directory is known).
    static std::string DefaultFilePath();

    // ---- used by the registry functions (callers hold Lock() or BeginChange()) --------------
    std::unique_lock<std::recursive_mutex> Lock();
    ChangeLock BeginChange() { return ChangeLock(*this); }
    // Root of HKEY_CURRENT_USER / HKEY_LOCAL_MACHINE / HKEY_CLASSES_ROOT; null for other handles.
    std::shared_ptr<Node> Root(HKEY predefined);
    // Writes the file after a change, once per change; false when it could not be written.
    bool Commit();

    // ---- tree helpers ------------------------------------------------------------------------
    static bool SameName(const std::u16string& a, const std::u16string& b);
    static std::shared_ptr<Node> FindChild(const Node& node, const std::u16string& name);
    static std::shared_ptr<Node> AddChild(Node& node, const std::u16string& name);
    static void RemoveChild(Node& node, const Node* child);
    static Value* FindValue(Node& node, const std::u16string& name);
    static void MarkDeleted(Node& node);

private:
    RegistryStore();
    void EnsureLoaded();
    void Clear();
    void LoadFile();
    void LockFile();
    void UnlockFile();
    void Refresh();
    bool KeepDamagedFile();
    std::string Serialize() const;

    std::recursive_mutex m_mutex;
    bool m_loaded = false;
    bool m_corrupt = false;
    int m_changeDepth = 0;
    int m_lockFd = -1; // the file, open and locked, during a change
    std::string m_path;
    std::string m_loadError;
    std::string m_writeError;
    std::shared_ptr<Node> m_user;
    std::shared_ptr<Node> m_machine;
};
