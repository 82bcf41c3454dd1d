#include "archive/SqliteConnection.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "archive/StopSignal.h"

namespace qx {
namespace {

class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override {
        for (auto& [sql, statement] : prepared_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    SqlDialect dialect() const override { return SqlDialect::Sqlite; }

    SqlRows query(const std::string& sql, const std::vector<SqlParam>& params) override {
        sqlite3_stmt* s = bound(sql, params);
        SqlRows rows;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            SqlRow row(std::size_t(sqlite3_column_count(s)));
            for (int c = 0; c < int(row.size()); ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_NULL) continue;
                const void* data = sqlite3_column_blob(s, c);
                const int n = sqlite3_column_bytes(s, c);
                row[std::size_t(c)] = std::string(static_cast<const char*>(data), std::size_t(n));
            }
            rows.push_back(std::move(row));
        }
        finish(s, rc);
        return rows;
    }

    std::int64_t execute(const std::string& sql, const std::vector<SqlParam>& params) override {
        sqlite3_stmt* s = bound(sql, params);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        finish(s, rc);
        return sqlite3_changes(db_);
    }

    void script(const std::string& sql) override {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string why = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw SqlError(why, false);
        }
    }

    void beginWrite() override { script("BEGIN IMMEDIATE"); }

private:
    sqlite3_stmt* bound(const std::string& sql, const std::vector<SqlParam>& params) {
        sqlite3_stmt*& s = prepared_[sql];
        if (!s && sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                     &s, nullptr) != SQLITE_OK) {
            prepared_.erase(sql);
            throw SqlError(sqlite3_errmsg(db_), false);
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        // Written as $1, $2, ... for both dialects: bound here by name.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int at = sqlite3_bind_parameter_index(s, ("$" + std::to_string(i + 1)).c_str());
            if (at == 0) continue;
            int rc;
            if (const auto* t = std::get_if<std::string>(&params[i])) {
                const std::string text = storableText(*t);
                rc = sqlite3_bind_text(s, at, text.data(), int(text.size()), SQLITE_TRANSIENT);
            } else if (const auto* n = std::get_if<std::int64_t>(&params[i]))
                rc = sqlite3_bind_int64(s, at, *n);
            else {
                const SqlBytes& b = std::get<SqlBytes>(params[i]);
                rc = sqlite3_bind_blob(s, at, b.data, int(b.size), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) throw SqlError(sqlite3_errmsg(db_), false);
        }
        return s;
    }

    void finish(sqlite3_stmt* s, int rc) {
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) throw SqlError(sqlite3_errmsg(db_), false);
    }

    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> prepared_;
};

// Makes the folders of a path, as `mkdir -p` would; errno of the first failure.
int makeFolders(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        if (::mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

}  // namespace

std::unique_ptr<SqlConnection> connectSqlite(const std::string& path, bool create,
                                             std::shared_ptr<StopSignal> stop, std::string* why) {
    (void)stop;
    const auto fail = [&](const std::string& reason) -> std::unique_ptr<SqlConnection> {
        if (why) *why = reason;
        return nullptr;
    };
    if (create)
        if (const int e = makeFolders(path)) return fail(std::strerror(e));
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return fail(reason);
    }
    auto connection = std::make_unique<SqliteConnection>(db);
    try {
        // A reader never waits for the writer in WAL; writers wait their turn.
        sqlite3_busy_timeout(db, 10000);
        connection->script("PRAGMA journal_mode = WAL");
        connection->script("PRAGMA synchronous = NORMAL");
    } catch (const SqlError& e) {
        return fail(e.what());
    }
    return connection;
}

}  // namespace qx
