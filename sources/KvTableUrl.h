// The database names a command line or a host gives: "sqlite:PATH" for a SQLite file and
// "postgresql://[USER[:PASSWORD]@]HOST[:PORT]/DB[?PARAMS]" (or "postgres://") for a PostgreSQL
// server. A password is read from the URL or PGPASSWORD but never shown: messages name the
// database by Redacted.
#pragma once

#include <string>

class KvTableUrl {
public:
    enum class Kind { None, Sqlite, Postgres };

    // What the text names; None for anything else (a file name).
    static Kind KindOf(const std::string& text);
    // The file of "sqlite:PATH" ("sqlite://" before an absolute path is taken away too).
    static std::string SqlitePath(const std::string& url);
    // The URL without its password: ":PASSWORD" of the user part and password= parameters go.
    static std::string Redacted(const std::string& url);
};
