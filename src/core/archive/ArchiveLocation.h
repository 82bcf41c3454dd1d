#pragma once

#include <string>

namespace qx {

// Where the archive is: a SQLite file, or a PostgreSQL server named by a URL
// (postgresql://host/db) or any libpq connection string. Passwords come only
// from libpq's own sources (~/.pgpass, PGPASSFILE, the service file): a
// location that carries one is refused, so that no password is ever kept in
// a setting or shown, and so is a database name that is itself a
// connection string. TLS and other options pass through to libpq.
class ArchiveLocation {
public:
    enum class Kind { Sqlite, Postgres };

    // The location a text names: "sqlite:PATH", a postgresql:// or
    // postgres:// URL, or a libpq "key=value ..." string. Empty: the default
    // SQLite file. On failure, `error` says why and the location is unusable.
    static ArchiveLocation parse(const std::string& text, std::string* error = nullptr);

    // The one the user chose: the command's option, else $QXR_ARCHIVE, else
    // the setting, else the default file.
    static ArchiveLocation chosen(const std::string& option, const std::string& setting,
                                  std::string* error = nullptr);

    static ArchiveLocation sqliteFile(const std::string& path);

    Kind kind() const { return kind_; }
    bool valid() const { return valid_; }
    // The file of a SQLite store, the connection string of a server.
    const std::string& target() const { return target_; }
    // In words, for messages; never with a password.
    std::string describe() const;
    // What tells this archive from every other, however it was named:
    // "sqlite:" and the file's absolute path, links resolved; or
    // "postgresql:" and the service, host, port, database and user libpq
    // would connect to (its defaults filled in) as key=value pairs. Never
    // with a password. Empty for an unusable location.
    std::string identity() const;

private:
    Kind kind_ = Kind::Sqlite;
    bool valid_ = false;
    std::string target_;
};

// The environment variable naming the archive.
inline constexpr const char* kArchiveEnv = "QXR_ARCHIVE";

// The default archive ($XDG_DATA_HOME/qx-r4410/archive.sqlite) and the
// bench's spool, where records wait while the server cannot be reached.
std::string defaultArchivePath();
std::string defaultSpoolPath();

}  // namespace qx
