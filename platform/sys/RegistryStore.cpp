/*
 * Keeps the registry as two trees of nodes in memory, one per stored root key, and mirrors them in
 * a line-based text file. The first Lock loads the file. A change runs under a ChangeLock, which
 * locks the file and merges its newest contents into the live trees; Commit then serialises both
 * trees and replaces the file. A damaged file is set aside before it is overwritten. An empty path
 * means that nothing is read or written. Children stay sorted by case-folded name, which lookup,
 * insertion and merging all rely on.
 */
#include "platform/sys/RegistryStore.h"

#include "platform/sys/FileReplace.h"
#include "platform/sys/SmallFile.h"
#include "platform/sys/WideText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Serialize writes this as the first line and Parse demands an exact match, so changing it makes
// existing files count as damaged.
const char kHeader[] = "plotvia-registry 1";
const char16_t kClassesPath[] = u"SOFTWARE\\Classes";

// Folds ASCII letters to upper case and leaves other characters alone, which also fixes the sort
// order: '_' (0x5F) comes after the letters, not before them.
char16_t FoldCase(char16_t c) {
    return (c >= u'a' && c <= u'z') ? c - (u'a' - u'A') : c;
}

// Defines both equality and order of names. When one name is a prefix of the other, the shorter
// comes first: "Ab" equals "aB" and precedes "abc". Child lists are sorted by this order, so a
// change here must suit every search and merge over them.
int CompareNames(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---- escaping -------------------------------------------------------------------------------
bool NeedsEscape(unsigned char c) {
    // Quotes, brackets and the percent sign have a meaning in the file, and a control character
    // such as a newline would break its lines. Bytes from 0x80 up pass, so UTF-8 text stays
    // readable.
    return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']';
}

// Works on UTF-8 bytes, each escaped byte becoming a percent sign and two hex digits: a quote
// (0x22) turns into %22.
std::string Escape(const std::u16string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : Utf8FromWide(text)) {
        if (NeedsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Key names also escape the path separator, so a name holding one stays one key.
std::string EscapeKeyName(const std::u16string& name) {
    std::string out;
    // ParseKeyLine splits the path at raw backslashes before it unescapes the parts, so those left
    // in the file must all be separators.
    for (char c : Escape(name))
        out += c == '\\' ? std::string("%5C") : std::string(1, c);
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict inverse of Escape: a character that should have been escaped, or a broken escape, rejects
// the whole text. The result is assigned at the end, so out keeps its old value on failure.
bool Unescape(std::string_view text, std::u16string& out) {
    std::string raw;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (NeedsEscape(static_cast<unsigned char>(text[i])))
                return false;
            raw += text[i];
            continue;
        }
        // Both digits must be there: in "%41" the index 0 + 2 is below the size 3, in "%4" it is
        // not.
        if (i + 2 >= text.size())
            return false;
        const int hi = HexDigit(text[i + 1]);
        const int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        raw += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    out = WideFromUtf8(raw);
    return true;
}

// ---- value data -----------------------------------------------------------------------------
std::u16string TextOf(const std::vector<BYTE>& data) {
    // An odd last byte is dropped by the division, and the text ends at its first null, so a
    // terminator in the data does not become part of it.
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    const auto end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return text;
}

std::vector<BYTE> DataOf(const std::u16string& text) {
    // Adds the two-byte terminator that TextOf strips: "ab" becomes 6 bytes.
    std::vector<BYTE> data((text.size() + 1) * 2, 0);
    std::memcpy(data.data(), text.data(), text.size() * 2);
    return data;
}

std::string FormatValue(const RegistryStore::Value& v) {
    std::string line = v.name.empty() ? "@=" : "\"" + Escape(v.name) + "\"=";
    if (v.type == REG_SZ)
        return line + "sz:\"" + Escape(TextOf(v.data)) + "\"";
    // A REG_DWORD of another length takes the hex form below, which keeps its bytes as they are.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d;
        std::memcpy(&d, v.data.data(), 4);
        return line + "dword:" + std::to_string(d);
    }
    static const char hex[] = "0123456789abcdef";
    // The general form holds the type number and the raw bytes: type 3 with bytes 0x01 0xAB gives
    // hex(3):01ab.
    line += "hex(" + std::to_string(v.type) + "):";
    for (BYTE b : v.data) {
        line += hex[b >> 4];
        line += hex[b & 15];
    }
    return line;
}

// Reads a quoted text off the front of rest and moves rest past the closing quote; on failure rest
// stays where it was. The next quote must be the closing one, since Escape writes a quote inside
// the text as %22.
bool ParseQuoted(std::string_view& rest, std::u16string& out) {
    if (rest.empty() || rest[0] != '"')
        return false;
    const auto close = rest.find('"', 1);
    if (close == std::string_view::npos || !Unescape(rest.substr(1, close - 1), out))
        return false;
    rest.remove_prefix(close + 1);
    return true;
}

bool ParseNumber(std::string_view text, unsigned long long limit, unsigned long long& out) {
    if (text.empty() || text.size() > 20)
        return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so the sum stays far from overflow with the limits used here:
        // against 0xFFFF, 65536 passes as 6553 and fails on its last digit.
        if (out > limit)
            return false;
    }
    return true;
}

// Turns the three forms of FormatValue back into type and bytes. Each form must use up the rest of
// the line, so trailing characters make the value bad. The caller passes a new value, since the
// hex form appends to the data.
bool ParseData(std::string_view rest, RegistryStore::Value& v) {
    if (rest.rfind("sz:", 0) == 0) {
        rest.remove_prefix(3);
        std::u16string text;
        if (!ParseQuoted(rest, text) || !rest.empty())
            return false;
        v.type = REG_SZ;
        v.data = DataOf(text);
        return true;
    }
    unsigned long long n = 0;
    if (rest.rfind("dword:", 0) == 0) {
        if (!ParseNumber(rest.substr(6), 0xFFFFFFFFull, n))
            return false;
        const auto d = static_cast<DWORD>(n);
        v.type = REG_DWORD;
        v.data.resize(4);
        std::memcpy(v.data.data(), &d, 4);
        return true;
    }
    if (rest.rfind("hex(", 0) != 0)
        return false;
    const auto close = rest.find("):");
    if (close == std::string_view::npos || !ParseNumber(rest.substr(4, close - 4), 0xFFFF, n))
        return false;
    v.type = static_cast<DWORD>(n);
    rest.remove_prefix(close + 2);
    // Two digits make one byte, so an odd count means a damaged line.
    if (rest.size() % 2)
        return false;
    for (std::size_t i = 0; i < rest.size(); i += 2) {
        const int hi = HexDigit(rest[i]);
        const int lo = HexDigit(rest[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        v.data.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

void AppendKey(const RegistryStore::Node& node, const std::string& path, std::string& out) {
    out += "[" + path + "]\n";
    for (const auto& v : node.values)
        out += FormatValue(v) + "\n";
}

// Depth first with a stack of its own, so that depth costs memory, not call stack. A key that has
// subkeys and no values gets no line of its own: the paths below it bring it back.
void SerializeTree(const RegistryStore::Node& root, const std::string& rootName, std::string& out) {
    struct Frame {
        const RegistryStore::Node* node;
        std::size_t next;
        std::size_t pathLength;
    };
    std::string path = rootName;
    AppendKey(root, path, out);
    std::vector<Frame> stack{{&root, 0, path.size()}};
    while (!stack.empty()) {
        // This reference dies with the push_back at the end of the loop, which may move the
        // frames; use it before that point only.
        Frame& frame = stack.back();
        if (frame.next == frame.node->children.size()) {
            stack.pop_back();
            continue;
        }
        const RegistryStore::Node& child = *frame.node->children[frame.next++];
        // Cuts off what an earlier sibling and its subtree left behind: under HKEY_CURRENT_USER
        // the path goes back to 17 characters before the next child name is added.
        path.resize(frame.pathLength);
        path += '\\';
        path += EscapeKeyName(child.name);
        // A key without values and children needs its own line, or it would be lost on the next
        // load.
        if (!child.values.empty() || child.children.empty())
            AppendKey(child, path, out);
        stack.push_back({&child, 0, path.size()});
    }
}

// Walks from the named root down to the key, creating what is missing, so a deep key needs no
// lines for its ancestors. The line must not be empty. A failure sets why, and may leave keys
// created on the way.
bool ParseKeyLine(std::string_view line, const std::shared_ptr<RegistryStore::Node>& user,
                  const std::shared_ptr<RegistryStore::Node>& machine,
                  std::shared_ptr<RegistryStore::Node>& key, const char*& why) {
    if (line.back() != ']') {
        why = "unterminated key";
        return false;
    }
    // The line starts with '[' and ends with ']', so it has at least two characters here.
    std::string_view path = line.substr(1, line.size() - 2);
    const auto slash = path.find('\\');
    const std::string_view root = path.substr(0, slash);
    if (root == "HKEY_CURRENT_USER")
        key = user;
    else if (root == "HKEY_LOCAL_MACHINE")
        key = machine;
    else {
        why = "unknown root key";
        return false;
    }
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    while (!path.empty()) {
        const auto next = path.find('\\');
        std::u16string name;
        if (!Unescape(path.substr(0, next), name) || name.empty()) {
            why = "bad key name";
            return false;
        }
        // AddChild returns a key that exists already, so a path listed twice, even in different
        // letter case, adds to one node.
        key = RegistryStore::AddChild(*key, name);
        path.remove_prefix(next == std::string_view::npos ? path.size() : next + 1);
    }
    return true;
}

bool ParseValueLine(std::string_view rest, RegistryStore::Node& key, const char*& why) {
    RegistryStore::Value v;
    if (rest.rfind("@=", 0) == 0) {
        rest.remove_prefix(2);
    } else {
        if (!ParseQuoted(rest, v.name) || rest.empty() || rest[0] != '=') {
            why = "bad value name";
            return false;
        }
        rest.remove_prefix(1);
    }
    if (!ParseData(rest, v)) {
        why = "bad value data";
        return false;
    }
    // A name that occurs twice in a key keeps its first position and takes the last data.
    if (RegistryStore::Value* old = RegistryStore::FindValue(key, v.name))
        *old = std::move(v);
    else
        key.values.push_back(std::move(v));
    return true;
}

// Reads the file's text into the two roots; on failure error names the line.
bool Parse(const std::string& text, const std::shared_ptr<RegistryStore::Node>& user,
           const std::shared_ptr<RegistryStore::Node>& machine, std::string& error) {
    std::size_t start = 0;
    int lineNo = 0;
    std::shared_ptr<RegistryStore::Node> key;
    // An empty text passes without a header check and yields empty roots. LockFile relies on this,
    // as it creates a missing file empty before Refresh reads it.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        // When the last line has no newline, end is the text size and this step goes past it,
        // which ends the loop.
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const char* why = nullptr;
        if (lineNo == 1) {
            if (line != kHeader)
                why = "not a registry file";
        } else if (line.empty()) {
            continue;
        } else if (line.front() == '[') {
            key = nullptr;
            // The returned flag is not needed, because why is set whenever the line is rejected;
            // the same holds for ParseValueLine.
            ParseKeyLine(line, user, machine, key, why);
        } else if (!key) {
            why = "value outside a key";
        } else {
            ParseValueLine(line, *key, why);
        }
        if (why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
    }
    return true;
}

// Makes live hold what fresh holds. Keys found in both stay the same objects, so open handles
// keep working; keys that are gone are marked deleted; keys only in fresh are taken over.
void Synchronise(RegistryStore::Node& live, RegistryStore::Node& fresh) {
    using Node = RegistryStore::Node;
    // Pairs of matching nodes wait on a list instead of in recursive calls, so a deep tree does
    // not use up the call stack.
    std::vector<std::pair<Node*, Node*>> work{{&live, &fresh}};
    while (!work.empty()) {
        auto [to, from] = work.back();
        work.pop_back();
        to->values = std::move(from->values);
        std::vector<std::shared_ptr<Node>> merged;
        merged.reserve(from->children.size());
        // Both child lists are sorted by CompareNames, so one pass merges them. With A, B, D live
        // and B, C fresh: A is marked deleted, B stays, C is taken over, D is marked deleted after
        // the loop.
        auto old = to->children.begin();
        for (auto& child : from->children) {
            while (old != to->children.end() && CompareNames((*old)->name, child->name) < 0)
                RegistryStore::MarkDeleted(**old++);
            if (old != to->children.end() && CompareNames((*old)->name, child->name) == 0) {
                (*old)->name = child->name;
                // The kept node still has its old values and children; they are replaced when this
                // pair's turn comes.
                work.emplace_back(old->get(), child.get());
                merged.push_back(*old++);
            } else {
                // The parent link is a plain pointer and would otherwise point into the fresh
                // tree, which goes away after the merge.
                child->parent = to;
                merged.push_back(child);
            }
        }
        for (; old != to->children.end(); ++old)
            RegistryStore::MarkDeleted(**old);
        to->children = std::move(merged);
    }
}

// Reads from offset 0 with pread, so neither the descriptor's position nor an earlier read
// matters. On failure text may hold a part of the file.
bool ReadDescriptor(int fd, std::string& text) {
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// Only a regular file is read: a pipe would block, a device never end.
bool ReadWholeFile(const std::string& path, std::string& text, bool& missing, std::string& why) {
    missing = false;
    const int fd = OpenRegularFile(path, false, &why);
    if (fd < 0) {
        // A file that does not exist yet is no damage: LoadFile then starts with empty roots and
        // raises no error.
        missing = errno == ENOENT;
        return false;
    }
    const bool ok = ReadDescriptor(fd, text);
    if (!ok)
        why = "cannot be read";
    ::close(fd);
    return ok;
}

// Creates each level in turn, for "/a/b" first "/a" and then "/a/b". A level that exists already
// is accepted.
bool MakeDirectories(const std::string& dir) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

// ---- the store ------------------------------------------------------------------------------
RegistryStore& RegistryStore::Instance() {
    static RegistryStore store;
    return store;
}

// Chooses the path and sets up empty roots, but reads nothing; the file is loaded by the first
// Lock.
RegistryStore::RegistryStore() {
    Clear();
    const char* choice = std::getenv("PLOTVIA_REGISTRY");
    if (choice && *choice)
        m_path = std::strcmp(choice, "memory") == 0 ? std::string() : std::string(choice);
    else
        m_path = DefaultFilePath();
}

std::string RegistryStore::DefaultFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, so the location does not depend on the working
    // directory.
    if (config && *config == '/')
        return std::string(config) + "/plotvia/registry";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.config/plotvia/registry";
    // Without a usable directory the empty path leaves the registry in memory only.
    return std::string();
}

// Returns with the mutex held and the contents loaded. The mutex has to be recursive, because
// EnsureLoaded may call Reload, which takes it again on the same thread.
std::unique_lock<std::recursive_mutex> RegistryStore::Lock() {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    EnsureLoaded();
    return lock;
}

void RegistryStore::UseMemory() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Clear();
    m_path.clear();
    m_loaded = true;
}

void RegistryStore::UseFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_path = path;
    Reload();
}

void RegistryStore::Reload() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Clear();
    // Set before the file is read, so a failed load is not repeated, and reported again, at each
    // Lock.
    m_loaded = true;
    if (!m_path.empty())
        LoadFile();
}

void RegistryStore::EnsureLoaded() {
    if (!m_loaded)
        Reload();
}

void RegistryStore::Clear() {
    // Handles still open on the old tree see their keys as deleted.
    if (m_user)
        MarkDeleted(*m_user);
    if (m_machine)
        MarkDeleted(*m_machine);
    m_user = std::make_shared<Node>();
    m_user->name = u"HKEY_CURRENT_USER";
    m_machine = std::make_shared<Node>();
    m_machine->name = u"HKEY_LOCAL_MACHINE";
    m_corrupt = false;
    m_loadError.clear();
}

void RegistryStore::LoadFile() {
    std::string text;
    bool missing = false;
    std::string why;
    if (!ReadWholeFile(m_path, text, missing, why)) {
        // A file that exists but cannot be read is flagged as corrupt, so Commit has to keep it
        // aside before replacing it.
        if (!missing) {
            m_loadError = m_path + ": " + why;
            m_corrupt = true;
            std::fprintf(stderr, "plotvia: registry %s\n", m_loadError.c_str());
        }
        return;
    }
    std::string error;
    if (Parse(text, m_user, m_machine, error))
        return;
    // Parse may have filled part of the trees before the bad line. Clear must come first, since it
    // also resets the flag and message set below.
    Clear();
    m_corrupt = true;
    m_loadError = m_path + ": " + error;
    std::fprintf(stderr, "plotvia: registry file damaged, starting empty: %s\n",
                 m_loadError.c_str());
}

std::string RegistryStore::Serialize() const {
    std::string out = std::string(kHeader) + "\n";
    SerializeTree(*m_user, "HKEY_CURRENT_USER", out);
    SerializeTree(*m_machine, "HKEY_LOCAL_MACHINE", out);
    return out;
}

// ---- changes --------------------------------------------------------------------------------
RegistryStore::ChangeLock::ChangeLock(RegistryStore& store) : m_store(store), m_lock(store.Lock()) {
    // Only the outermost change locks and refreshes. A refresh in a nested one would replace
    // changes not yet committed with the file's contents.
    if (m_store.m_changeDepth++ == 0 && !m_store.m_path.empty()) {
        m_store.LockFile();
        if (m_store.m_lockFd >= 0)
            m_store.Refresh();
    }
}

RegistryStore::ChangeLock::~ChangeLock() {
    // The file is unlocked here, while the mutex is still held: members are destroyed after this
    // body has run.
    if (--m_store.m_changeDepth == 0)
        m_store.UnlockFile();
}

// Opens the file (creating it empty when missing) and takes its lock. A writer renames a new
// file over the one it locked, so once the lock is ours the name must still lead to that file.
void RegistryStore::LockFile() {
    const auto slash = m_path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(m_path.substr(0, slash)))
        return;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string why;
        const int fd = OpenRegularFile(m_path, true, &why);
        if (fd < 0) {
            m_writeError = m_path + ": " + why; // nothing is written unlocked
            return;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held {
        }, named{};
        // Device and inode together identify a file. If another process replaced it while this one
        // waited, they differ, and the next attempt opens the new file.
        if (locked != 0 || (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
                            held.st_dev == named.st_dev && held.st_ino == named.st_ino)) {
            m_lockFd = fd; // without locking on this file system, still the best we can do
            return;
        }
        ::close(fd);
    }
}

void RegistryStore::UnlockFile() {
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
    m_lockFd = -1;
}

// Reads the locked file again, so that the change is made to its newest contents. A file damaged
// since this process read it is kept aside by the commit; the change then goes onto what this
// process holds.
void RegistryStore::Refresh() {
    std::string text;
    std::string error = "cannot be read";
    // Parsed into separate roots first, so that a bad line halfway through leaves the live trees
    // and the handles on them untouched.
    auto user = std::make_shared<Node>();
    auto machine = std::make_shared<Node>();
    if (ReadDescriptor(m_lockFd, text) && Parse(text, user, machine, error)) {
        Synchronise(*m_user, *user);
        Synchronise(*m_machine, *machine);
        m_corrupt = false;
        m_loadError.clear();
        return;
    }
    // Reported when the damage is first seen, not at each later change.
    if (!m_corrupt)
        std::fprintf(stderr, "plotvia: registry file damaged: %s: %s\n", m_path.c_str(),
                     error.c_str());
    m_corrupt = true;
    m_loadError = m_path + ": " + error;
}

// Keeps the damaged file under the first free name of "<file>.corrupt", "<file>.corrupt.1", ...
// A file already kept under another name (a second link) is not kept twice.
bool RegistryStore::KeepDamagedFile() {
    struct stat held {};
    if (::fstat(m_lockFd, &held) == 0 && held.st_nlink > 1)
        return true;
    for (int n = 0; n < 10000; ++n) {
        const std::string aside = m_path + ".corrupt" + (n ? "." + std::to_string(n) : "");
        // The link gives the damaged file a second name and fails if that name is taken. The later
        // rename replaces the original name, while the contents live on under this one.
        if (::link(m_path.c_str(), aside.c_str()) == 0) {
            std::fprintf(stderr, "plotvia: damaged registry file kept as %s\n", aside.c_str());
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    std::fprintf(stderr, "plotvia: registry file damaged and cannot be kept aside: %s\n",
                 m_path.c_str());
    return false;
}

// Expects a ChangeLock around it, since that is what sets the lock descriptor. True means written,
// or nothing to write for a registry in memory. On false the trees keep the change.
bool RegistryStore::Commit() {
    if (m_path.empty())
        return true;
    if (m_lockFd < 0)
        return false; // the file cannot be opened: nothing is written unlocked
    // Must come before the replacement, which would otherwise destroy the damaged contents.
    if (m_corrupt && !KeepDamagedFile())
        return false;
    std::string why;
    if (!ReplaceFileContents(m_path, Serialize(), 0600, &why)) {
        m_writeError = m_path + ": " + why;
        return false;
    }
    m_writeError.clear();
    m_corrupt = false;
    return true;
}

// Maps a predefined handle to its node and returns null for other handles. HKEY_CLASSES_ROOT has
// no tree of its own: its two-part path is followed below the machine root, and missing keys are
// created, so even a lookup can add nodes.
std::shared_ptr<RegistryStore::Node> RegistryStore::Root(HKEY predefined) {
    if (predefined == HKEY_CURRENT_USER)
        return m_user;
    if (predefined == HKEY_LOCAL_MACHINE)
        return m_machine;
    if (predefined != HKEY_CLASSES_ROOT)
        return nullptr;
    std::shared_ptr<Node> node = m_machine;
    std::u16string path = kClassesPath;
    const auto slash = path.find(u'\\');
    for (const std::u16string& name : {path.substr(0, slash), path.substr(slash + 1)}) {
        auto child = FindChild(*node, name);
        node = child ? child : AddChild(*node, name);
    }
    return node;
}

// ---- tree helpers ---------------------------------------------------------------------------
bool RegistryStore::SameName(const std::u16string& a, const std::u16string& b) {
    return CompareNames(a, b) == 0;
}

std::shared_ptr<RegistryStore::Node> RegistryStore::FindChild(const Node& node,
                                                              const std::u16string& name) {
    // A binary search, valid because the children are kept in CompareNames order. It stops at the
    // first name not less than the wanted one, which still has to be checked for equality.
    const auto it = std::lower_bound(node.children.begin(), node.children.end(), name,
                                     [](const std::shared_ptr<Node>& c, const std::u16string& n) {
                                         return CompareNames(c->name, n) < 0;
                                     });
    if (it != node.children.end() && SameName((*it)->name, name))
        return *it;
    return nullptr;
}

// Returns the existing child, with its spelling unchanged, when the name differs in letter case
// alone. A new node goes in at its sorted place, so the order holds without sorting again.
std::shared_ptr<RegistryStore::Node> RegistryStore::AddChild(Node& node,
                                                             const std::u16string& name) {
    if (auto existing = FindChild(node, name))
        return existing;
    auto child = std::make_shared<Node>();
    child->name = name;
    child->parent = &node;
    const auto it = std::lower_bound(node.children.begin(), node.children.end(), name,
                                     [](const std::shared_ptr<Node>& c, const std::u16string& n) {
                                         return CompareNames(c->name, n) < 0;
                                     });
    node.children.insert(it, child);
    return child;
}

// Finds the child by identity, not by name, and does nothing when it is not in this node.
void RegistryStore::RemoveChild(Node& node, const Node* child) {
    const auto it =
        std::find_if(node.children.begin(), node.children.end(),
                     [child](const std::shared_ptr<Node>& c) { return c.get() == child; });
    if (it == node.children.end())
        return;
    // Marked before the erase, which may release the last reference to the node.
    MarkDeleted(**it);
    node.children.erase(it);
}

// Searches in turn, as values keep the order they were set in. The pointer leads into the vector
// and lasts until values are added or removed.
RegistryStore::Value* RegistryStore::FindValue(Node& node, const std::u16string& name) {
    for (auto& v : node.values)
        if (SameName(v.name, name))
            return &v;
    return nullptr;
}

// Marks the node and everything below it. A handle may keep a node alive longer than its parent,
// so the plain parent pointer is cleared as well.
void RegistryStore::MarkDeleted(Node& node) {
    std::vector<Node*> work{&node};
    while (!work.empty()) {
        Node* n = work.back();
        work.pop_back();
        n->deleted = true;
        n->parent = nullptr;
        for (auto& child : n->children)
            work.push_back(child.get());
    }
}

// Takes the subtree apart in a loop; letting each node destroy its children would nest one call
// per level and could exhaust the call stack.
RegistryStore::Node::~Node() {
    std::vector<std::shared_ptr<Node>> pending = std::move(children);
    while (!pending.empty()) {
        std::shared_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        // A node with another owner, such as one that Synchronise moved to the live tree, keeps
        // its children.
        if (node.use_count() == 1) { // the last owner: take its children before it goes
            for (auto& child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }
}
