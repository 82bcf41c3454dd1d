#include "archive/ArchiveLocation.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/Paths.h"

namespace qx {
namespace {

struct ConninfoFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Conninfo = std::unique_ptr<PQconninfoOption, ConninfoFree>;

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
    const bool url = text.starts_with("postgresql://") || text.starts_with("postgres://");
    if (!url && text.find('=') == std::string::npos)
        return fail("not an archive location: " +
                    std::string("give sqlite:PATH, a postgresql:// URL or a libpq connection "
                                "string"));
    char* message = nullptr;
    const Conninfo options(PQconninfoParse(text.c_str(), &message));
    if (!options) {
        std::string why = message ? message : "out of memory";
        PQfreemem(message);
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        return fail("not a PostgreSQL connection string: " + why);
    }
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val && *o->val)
            return fail(
                "the archive location carries a password: keep it in ~/.pgpass "
                "(or PGPASSFILE, or the service file) instead");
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
    if (!options) return out;
    for (const char* key : {"service", "host", "hostaddr", "port", "dbname", "user"})
        for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
            if (o->val && *o->val && std::string(o->keyword) == key)
                out.append(" ").append(key).append("=").append(o->val);
    return out;
}

std::string ArchiveLocation::identity() const {
    if (!valid_) return {};
    if (kind_ == Kind::Sqlite) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(target_, ec);
        return "sqlite:" + (ec ? target_ : absolute.lexically_normal().string());
    }
    const Conninfo options(PQconninfoParse(target_.c_str(), nullptr));
    std::string out = "postgresql:";
    if (!options) return out + target_;
    for (const char* key : {"service", "host", "hostaddr", "port", "dbname", "user"})
        for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
            if (o->val && *o->val && std::string(o->keyword) == key)
                out.append(" ").append(key).append("=").append(o->val);
    return out;
}

std::string defaultArchivePath() {
    return userDataFolder() + "archive.sqlite";
}

std::string defaultSpoolPath() {
    return userDataFolder() + "archive-spool.sqlite";
}

}  // namespace qx
