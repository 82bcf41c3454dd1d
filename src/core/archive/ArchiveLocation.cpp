#include "archive/ArchiveLocation.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "common/Paths.h"

namespace qx {
namespace {

struct ConninfoFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Conninfo = std::unique_ptr<PQconninfoOption, ConninfoFree>;

constexpr const char* kCarriesPassword =
    "the archive location carries a password: keep it in ~/.pgpass (or PGPASSFILE, or the "
    "service file) instead";

// What libpq itself would read as a connection string rather than a name.
bool isConnectionString(std::string_view text) {
    return text.starts_with("postgresql://") || text.starts_with("postgres://") ||
           text.find('=') != std::string_view::npos;
}

std::string valueOf(const Conninfo& options, std::string_view keyword) {
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o)
        if (o->keyword == keyword && o->val) return o->val;
    return {};
}

bool carriesPassword(const Conninfo& options) {
    return !valueOf(options, "password").empty() || !valueOf(options, "sslpassword").empty();
}

bool isKeyword(std::string_view word) {
    static const std::set<std::string, std::less<>> keywords = [] {
        std::set<std::string, std::less<>> out;
        const Conninfo defaults(PQconndefaults());
        for (const PQconninfoOption* o = defaults.get(); o && o->keyword; ++o)
            out.insert(o->keyword);
        return out;
    }();
    return keywords.contains(word);
}

// libpq's complaint about a text it cannot read, without the parts of the
// text it quotes (a malformed URL whole, password and all): only libpq's
// own keywords and single characters stay.
std::string withoutQuotedText(const std::string& message) {
    std::string out;
    for (std::size_t at = 0; at < message.size();) {
        const std::size_t open = message.find('"', at);
        const std::size_t close =
            open == std::string::npos ? std::string::npos : message.find('"', open + 1);
        if (close == std::string::npos) {
            out += message.substr(at);
            break;
        }
        const std::string_view quoted(message.data() + open + 1, close - open - 1);
        out += message.substr(at, open - at);
        if (quoted.size() <= 1 || isKeyword(quoted)) {
            out += message.substr(open, close + 1 - open);
        } else {
            while (!out.empty() && (out.back() == ' ' || out.back() == ':'))
                out.pop_back();
        }
        at = close + 1;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == ':'))
        out.pop_back();
    return out;
}

// A value as a libpq connection string holds it, quoted where needed.
std::string conninfoValue(const std::string& value) {
    if (!value.empty() && value.find_first_of(" \t\n'\\") == std::string::npos) return value;
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The keys that name a server and a database on it, in the order shown.
constexpr const char* kServerKeys[] = {"service", "host", "hostaddr", "port", "dbname", "user"};

}  // namespace

ArchiveLocation ArchiveLocation::sqliteFile(const std::string& path) {
    ArchiveLocation out;
    out.kind_ = Kind::Sqlite;
    out.target_ = path;
    out.valid_ = !path.empty();
    return out;
}

ArchiveLocation ArchiveLocation::parse(const std::string& text, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return ArchiveLocation();
    };
    if (text.empty()) return sqliteFile(defaultArchivePath());
    if (text.starts_with("sqlite:")) {
        const std::string path = text.substr(7);
        if (path.empty()) return fail("sqlite: names no file");
        return sqliteFile(path);
    }
    if (!isConnectionString(text))
        return fail("not an archive location: " +
                    std::string("give sqlite:PATH, a postgresql:// URL or a libpq connection "
                                "string"));
    char* message = nullptr;
    const Conninfo options(PQconninfoParse(text.c_str(), &message));
    if (!options) {
        const std::string why = message ? message : "out of memory";
        PQfreemem(message);
        return fail("not a PostgreSQL connection string: " + withoutQuotedText(why));
    }
    if (carriesPassword(options)) return fail(kCarriesPassword);
    // libpq would take such a database name as a name, and name it, URL and
    // password and all, in the message that no such database exists.
    const std::string dbname = valueOf(options, "dbname");
    if (isConnectionString(dbname)) {
        const Conninfo inner(PQconninfoParse(dbname.c_str(), nullptr));
        if (inner && carriesPassword(inner)) return fail(kCarriesPassword);
        return fail(
            "the database name (dbname) of the archive location is itself a connection string "
            "or URL: give that alone as the location");
    }
    ArchiveLocation out;
    out.kind_ = Kind::Postgres;
    out.target_ = text;
    out.valid_ = true;
    return out;
}

ArchiveLocation ArchiveLocation::chosen(const std::string& option, const std::string& setting,
                                        std::string* error) {
    if (!option.empty()) return parse(option, error);
    const char* env = std::getenv(kArchiveEnv);
    if (env && *env) return parse(env, error);
    return parse(setting, error);
}

std::string ArchiveLocation::describe() const {
    if (kind_ == Kind::Sqlite) return "SQLite file " + target_;
    // Shown as libpq reads it, so a URL and a key=value string read alike.
    const Conninfo options(PQconninfoParse(target_.c_str(), nullptr));
    std::string out = "PostgreSQL";
    for (const char* key : kServerKeys) {
        const std::string value = valueOf(options, key);
        // A location never holds one; should it, its text is not shown.
        if (!value.empty())
            out.append(" ").append(key).append("=").append(
                isConnectionString(value) ? "(a connection string)" : value);
    }
    return out;
}

std::string ArchiveLocation::identity() const {
    if (!valid_) return {};
    if (kind_ == Kind::Sqlite) {
        // One file however it is named: links resolved as far as the path exists.
        std::error_code ec;
        auto path = std::filesystem::absolute(target_, ec);
        if (ec) return "sqlite:" + target_;
        const auto resolved = std::filesystem::weakly_canonical(path, ec);
        return "sqlite:" + (ec ? path.lexically_normal() : resolved).string();
    }
    // The server and database libpq would connect to: what the location
    // leaves out comes from libpq's defaults (the environment's PG*
    // variables, the user's login name), as it would when connecting, except
    // where a service names them in its file.
    const Conninfo options(PQconninfoParse(target_.c_str(), nullptr));
    if (!options) return {};
    std::map<std::string, std::string> server;
    for (const char* key : kServerKeys)
        server[key] = valueOf(options, key);
    const Conninfo defaults(PQconndefaults());
    if (server["service"].empty()) server["service"] = valueOf(defaults, "service");
    if (server["service"].empty()) {
        for (const char* key : kServerKeys)
            if (server[key].empty()) server[key] = valueOf(defaults, key);
        if (server["dbname"].empty()) server["dbname"] = server["user"];
    }
    std::string out = "postgresql:";
    for (const char* key : kServerKeys) {
        const std::string& value = server[key];
        if (value.empty() || isConnectionString(value)) continue;
        if (out.size() > 11) out += ' ';
        out.append(key).append("=").append(conninfoValue(value));
    }
    return out;
}

std::string defaultArchivePath() {
    return userDataFolder() + "archive.sqlite";
}

std::string defaultSpoolPath() {
    return userDataFolder() + "archive-spool.sqlite";
}

}  // namespace qx
