#include "platform/sys/RegistryStore.h"

#include "platform/sys/WideText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kHeader[] = "plotvia-registry 1";
const char16_t kClassesPath[] = u"SOFTWARE\\Classes";

char16_t FoldCase(char16_t c) {
    return (c >= u'a' && c <= u'z') ? c - (u'a' - u'A') : c;
}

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
    return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']';
}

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

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view text, std::u16string& out) {
    std::string raw;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (NeedsEscape(static_cast<unsigned char>(text[i])))
                return false;
            raw += text[i];
            continue;
        }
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
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    const auto end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return text;
}

std::vector<BYTE> DataOf(const std::u16string& text) {
    std::vector<BYTE> data((text.size() + 1) * 2, 0);
    std::memcpy(data.data(), text.data(), text.size() * 2);
    return data;
}

std::string FormatValue(const RegistryStore::Value& v) {
    std::string line = v.name.empty() ? "@=" : "\"" + Escape(v.name) + "\"=";
    if (v.type == REG_SZ)
        return line + "sz:\"" + Escape(TextOf(v.data)) + "\"";
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d;
        std::memcpy(&d, v.data.data(), 4);
        return line + "dword:" + std::to_string(d);
    }
    static const char hex[] = "0123456789abcdef";
    line += "hex(" + std::to_string(v.type) + "):";
    for (BYTE b : v.data) {
        line += hex[b >> 4];
        line += hex[b & 15];
    }
    return line;
}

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
        if (out > limit)
            return false;
    }
    return true;
}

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

void SerializeNode(const RegistryStore::Node& node, const std::string& path, std::string& out) {
    out += "[" + path + "]\n";
    for (const auto& v : node.values)
        out += FormatValue(v) + "\n";
    for (const auto& child : node.children)
        SerializeNode(*child, path + "\\" + Escape(child->name), out);
}

bool ReadWholeFile(const std::string& path, std::string& text, bool& missing) {
    missing = false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        missing = errno == ENOENT;
        return false;
    }
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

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
    if (config && *config == '/')
        return std::string(config) + "/plotvia/registry";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.config/plotvia/registry";
    return std::string();
}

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
    if (!ReadWholeFile(m_path, text, missing)) {
        if (!missing) {
            m_loadError = m_path + ": cannot be read";
            m_corrupt = true;
            std::fprintf(stderr, "plotvia: registry %s\n", m_loadError.c_str());
        }
        return;
    }
    std::string error;
    if (Parse(text, error))
        return;
    Clear();
    m_corrupt = true;
    m_loadError = m_path + ": " + error;
    std::fprintf(stderr, "plotvia: registry file damaged, starting empty: %s\n",
                 m_loadError.c_str());
}

bool RegistryStore::Parse(const std::string& text, std::string& error) {
    std::size_t start = 0;
    int lineNo = 0;
    std::shared_ptr<Node> key;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto fail = [&](const char* what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        if (lineNo == 1) {
            if (line != kHeader)
                return fail("not a registry file");
            continue;
        }
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail("unterminated key");
            key = nullptr;
            std::string_view path = line.substr(1, line.size() - 2);
            const auto slash = path.find('\\');
            const std::string_view root = path.substr(0, slash);
            if (root == "HKEY_CURRENT_USER")
                key = m_user;
            else if (root == "HKEY_LOCAL_MACHINE")
                key = m_machine;
            else
                return fail("unknown root key");
            path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
            while (!path.empty()) {
                const auto next = path.find('\\');
                std::u16string name;
                if (!Unescape(path.substr(0, next), name) || name.empty())
                    return fail("bad key name");
                key = AddChild(*key, name);
                path.remove_prefix(next == std::string_view::npos ? path.size() : next + 1);
            }
            continue;
        }
        if (!key)
            return fail("value outside a key");
        Value v;
        std::string_view rest = line;
        if (rest.rfind("@=", 0) == 0) {
            rest.remove_prefix(2);
        } else {
            if (!ParseQuoted(rest, v.name) || rest.empty() || rest[0] != '=')
                return fail("bad value name");
            rest.remove_prefix(1);
        }
        if (!ParseData(rest, v))
            return fail("bad value data");
        if (Value* old = FindValue(*key, v.name))
            *old = std::move(v);
        else
            key->values.push_back(std::move(v));
    }
    return true;
}

std::string RegistryStore::Serialize() const {
    std::string out = std::string(kHeader) + "\n";
    SerializeNode(*m_user, "HKEY_CURRENT_USER", out);
    SerializeNode(*m_machine, "HKEY_LOCAL_MACHINE", out);
    return out;
}

bool RegistryStore::Commit() {
    if (m_path.empty())
        return true;
    if (m_corrupt) {
        const std::string aside = m_path + ".corrupt";
        if (std::rename(m_path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "plotvia: registry file damaged and cannot be moved aside: %s\n",
                         m_path.c_str());
            return false;
        }
        std::fprintf(stderr, "plotvia: damaged registry file kept as %s\n", aside.c_str());
        m_corrupt = false;
    }
    return WriteFile();
}

bool RegistryStore::WriteFile() {
    const auto slash = m_path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(m_path.substr(0, slash)))
        return false;
    const std::string temp = m_path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const std::string text = Serialize();
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool written = done == text.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), m_path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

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
    const auto it = std::lower_bound(node.children.begin(), node.children.end(), name,
                                     [](const std::shared_ptr<Node>& c, const std::u16string& n) {
                                         return CompareNames(c->name, n) < 0;
                                     });
    if (it != node.children.end() && SameName((*it)->name, name))
        return *it;
    return nullptr;
}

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

void RegistryStore::RemoveChild(Node& node, const Node* child) {
    const auto it =
        std::find_if(node.children.begin(), node.children.end(),
                     [child](const std::shared_ptr<Node>& c) { return c.get() == child; });
    if (it == node.children.end())
        return;
    MarkDeleted(**it);
    node.children.erase(it);
}

RegistryStore::Value* RegistryStore::FindValue(Node& node, const std::u16string& name) {
    for (auto& v : node.values)
        if (SameName(v.name, name))
            return &v;
    return nullptr;
}

void RegistryStore::MarkDeleted(Node& node) {
    node.deleted = true;
    node.parent = nullptr;
    for (auto& child : node.children)
        MarkDeleted(*child);
}
