/*
 * Tells database URLs from plain file names by their case-sensitive prefix alone, and cuts a URL
 * down to what is needed to open the file or to show it.
 */
#include "sources/KvTableUrl.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

KvTableUrl::Kind KvTableUrl::KindOf(const std::string& text) {
    if (StartsWith(text, "sqlite:"))
        return Kind::Sqlite;
    if (StartsWith(text, "postgresql://") || StartsWith(text, "postgres://"))
        return Kind::Postgres;
    return Kind::None;
}

std::string KvTableUrl::SqlitePath(const std::string& url) {
    // Drops the seven characters of "sqlite:" unchecked, so call this only when KindOf gives
    // Sqlite; substr throws on a shorter string.
    std::string path = url.substr(7);
    if (StartsWith(path, "///"))
        path = path.substr(2); // sqlite:///abs/file
    return path;
}

std::string KvTableUrl::Redacted(const std::string& url) {
    if (KindOf(url) != Kind::Postgres)
        return url;
    const std::size_t scheme = url.find("://") + 3;
    std::string out = url;
    // The user part ends at the last @ before the host's path.
    const std::size_t pathAt = out.find_first_of("/?", scheme);
    const std::size_t at = out.rfind('@', pathAt == std::string::npos ? out.size() : pathAt);
    if (at != std::string::npos && at >= scheme) {
        const std::size_t colon = out.find(':', scheme);
        if (colon != std::string::npos && colon < at)
            out.erase(colon, at - colon);
    }
    // password=... among the parameters
    const std::size_t query = out.find('?');
    // Found after the erase, so the index fits the shortened text. ?password=x&a=1 becomes ?a=1,
    // and the question mark goes too when no parameter is left.
    if (query != std::string::npos) {
        std::string params = out.substr(query + 1), kept;
        std::size_t start = 0;
        while (start <= params.size()) {
            std::size_t end = params.find('&', start);
            if (end == std::string::npos)
                end = params.size();
            const std::string param = params.substr(start, end - start);
            if (!param.empty() && param.rfind("password=", 0) != 0)
                kept += (kept.empty() ? "" : "&") + param;
            start = end + 1;
        }
        out = out.substr(0, query) + (kept.empty() ? "" : "?" + kept);
    }
    return out;
}
