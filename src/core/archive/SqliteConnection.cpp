#include "archive/SqliteConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "archive/StopSignal.h"
#include "common/Paths.h"

namespace qx {
namespace {

// How long a writer waits for another connection's write lock before it
// gives up, as long as nobody stops it first.
constexpr std::chrono::seconds kBusyWait{10};
// SQLite instructions between two looks at the stop: a long statement ends
// within a moment of it.
constexpr int kStopCheckInstructions = 1000;

class SqliteConnection : public SqlConnection {
public:
    SqliteConnection(sqlite3* db, std::shared_ptr<StopSignal> stop)
        : db_(db), stop_(std::move(stop)) {
        sqlite3_busy_handler(db_, &SqliteConnection::busy, this);
        if (stop_)
            sqlite3_progress_handler(
                db_, kStopCheckInstructions,
                [](void* stop) { return static_cast<StopSignal*>(stop)->stopped() ? 1 : 0; },
                stop_.get());
    }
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
        throwIfStopped();
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string why = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throwIfStopped();
            throw SqlError(why, false);
        }
    }

    void beginWrite() override { script("BEGIN IMMEDIATE"); }

private:
    bool stopped() const { return stop_ && stop_->stopped(); }
    void throwIfStopped() const {
        if (stopped()) throw stoppedError();
    }

    // Waits for another connection's write lock in short sleeps that a stop
    // cuts short, instead of SQLite's own sleep, which nothing wakes.
    static int busy(void* self, int count) {
        auto* c = static_cast<SqliteConnection*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (count == 0) c->busySince_ = now;
        if (c->stopped() || now - c->busySince_ >= kBusyWait) return 0;
        pollfd stop{c->stop_ ? c->stop_->fd() : -1, POLLIN, 0};
        (void)::poll(&stop, 1, std::min(1 + 2 * count, 25));
        return c->stopped() ? 0 : 1;
    }

    sqlite3_stmt* bound(const std::string& sql, const std::vector<SqlParam>& params) {
        throwIfStopped();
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
        if (rc == SQLITE_DONE) return;
        throwIfStopped();
        throw SqlError(sqlite3_errmsg(db_), false);
    }

    sqlite3* db_;
    std::shared_ptr<StopSignal> stop_;
    std::chrono::steady_clock::time_point busySince_{};
    std::unordered_map<std::string, sqlite3_stmt*> prepared_;
};

// Makes the file empty and private when it is not there yet: SQLite makes a
// file readable by all (less the umask), and gives its -wal and -shm files
// the mode of the file itself.
int makePrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? 0 : errno;
    const int e = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    ::close(fd);
    return e;
}

}  // namespace

std::unique_ptr<SqlConnection> connectSqlite(const std::string& path, bool create,
                                             std::shared_ptr<StopSignal> stop, std::string* why) {
    const auto fail = [&](const std::string& reason) -> std::unique_ptr<SqlConnection> {
        if (why) *why = reason;
        return nullptr;
    };
    if (stop && stop->stopped()) return fail(stoppedError().what());
    if (create) {
        if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0)
            if (const int e = makePrivateFolders(path.substr(0, slash)))
                return fail(std::strerror(e));
        if (const int e = makePrivateFile(path)) return fail(std::strerror(e));
    }
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return fail(reason);
    }
    auto connection = std::make_unique<SqliteConnection>(db, std::move(stop));
    try {
        // A reader never waits for the writer in WAL; writers wait their
        // turn. FULL: a record once committed survives a power cut, as the
        // radio's backup file written beside it does.
        connection->script("PRAGMA journal_mode = WAL");
        connection->script("PRAGMA synchronous = FULL");
        connection->script("PRAGMA foreign_keys = ON");
    } catch (const SqlError& e) {
        return fail(e.what());
    }
    return connection;
}

}  // namespace qx
