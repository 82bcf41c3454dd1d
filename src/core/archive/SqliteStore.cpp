/*
 * Opens an archive kept in one SQLite file and holds radios for writing through rows of its
 * radio_locks table. open refuses a missing file when reading, otherwise connects (creating the
 * file), then builds the store on the resolved path and lets prepare ready the file for the
 * purpose. lockRadio checks and writes the lock row inside one transaction, then records the row's
 * holder id in the shared Held map. The RadioLock handed out reaches Held only through a weak
 * pointer, so a lock release after the store is gone does nothing, and the destructor deletes
 * every row still recorded.
 */
#include "archive/SqliteStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "archive/SqliteConnection.h"

namespace qx {
namespace {

// Whether a process of this host still runs (one of another user's
// included).
bool running(std::int64_t process) {
    // A non-positive value would make kill address a process group or every process, and one past
    // INT_MAX would not fit pid_t; neither is a single running process.
    if (process <= 0 || process > INT_MAX) return false;
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user.
    return ::kill(pid_t(process), 0) == 0 || errno == EPERM;
}

}  // namespace

Archived<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& path, OpenFor purpose,
                                                         std::shared_ptr<StopSignal> stop) {
    Archived<std::unique_ptr<SqliteStore>> out;
    // A reading command names a missing file rather than making an empty one.
    struct stat st;
    // Only reading checks for the file first; every other purpose passes create as true below.
    if (purpose == OpenFor::Reading && ::stat(path.c_str(), &st) != 0) {
        out.status = {ArchiveFailure::NotFound,
                      "there is no archive at " + path + " (no such file); reading makes none"};
        return out;
    }
    std::string why;
    auto connection = connectSqlite(path, purpose != OpenFor::Reading, std::move(stop), &why);
    if (!connection) {
        out.status = {ArchiveFailure::Unreachable,
                      "cannot open the archive (SQLite file " + path + "): " + why};
        return out;
    }
    // realpath returns an absolute, link-free name in malloc'd memory, freed below; when it fails,
    // the path as given names the store.
    char* real = ::realpath(path.c_str(), nullptr);
    const std::string file = real ? real : path;
    std::free(real);
    std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(connection), file));
    // On a failed prepare the store is destroyed here and only the status is returned.
    if (ArchiveStatus s = store->prepare(purpose); !s) {
        out.status = std::move(s);
        return out;
    }
    out.value = std::move(store);
    return out;
}

SqliteStore::SqliteStore(std::unique_ptr<SqlConnection> connection, std::string path)
    : SqlStore(std::move(connection), "SQLite file " + path) {
    // Releases run their DELETE through this pointer; the destructor nulls it, after which release
    // returns without touching the file.
    held_->connection = &this->connection();
}

SqliteStore::~SqliteStore() {
    // Each release erases its entry before running its DELETE, so the loop ends even when a DELETE
    // fails.
    while (!held_->serialOf.empty()) {
        // A copy: releasing erases the entry the key lives in.
        const std::string holder = held_->serialOf.begin()->first;
        held_->release(holder);
    }
    held_->connection = nullptr;
}

void SqliteStore::Held::release(const std::string& holder) {
    const auto it = serialOf.find(holder);
    if (it == serialOf.end() || !connection) return;
    // The serial is copied because erasing invalidates the iterator; erasing first keeps a failed
    // DELETE from leaving the entry behind.
    const std::string serial = it->second;
    serialOf.erase(it);
    try {
        connection->execute("DELETE FROM radio_locks WHERE serial = $1 AND holder = $2",
                            {serial, holder});
    } catch (const SqlError&) {
        // Left for the next bench to take over once this process is gone.
    }
}

Archived<RadioLock> SqliteStore::lockRadio(const std::string& serial, const std::string& bench) {
    return guarded<RadioLock>("cannot hold the radio", [&] {
        static constexpr SqlColumn kColumns[] = {
            {"bench", "bench"}, {"since", "since"}, {"host", "host"}, {"process", "process"}};
        SqlConnection& db = connection();
        // A fresh holder id per take lets the release's DELETE match only the row this take wrote,
        // not one a later take put in its place.
        const std::string host = benchName(), holder = newRecordId();
        const std::int64_t process = ::getpid();
        SqlTransaction transaction(db);
        const SqlRows rows = db.query(
            "SELECT " + selectList(kColumns) + " FROM radio_locks WHERE serial = $1", {serial});
        // Only a row from this host whose process is gone falls through to be taken over; a row of
        // this very process is refused too, since its own pid runs.
        if (!rows.empty()) {
            const ArchiveRow r(kColumns, rows[0]);
            // Another host's process cannot be looked at: its lock stands,
            // named with its age, until that bench releases it.
            if (r.text("host") != host || running(r.number("process")))
                throw radioHeld(serial, r.text("bench"), parseArchiveTime(r.text("since")));
        }
        // The upsert writes a new row or replaces the stale one left by a dead process.
        db.execute(
            "INSERT INTO radio_locks (serial, bench, since, host, process, holder) "
            "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (serial) DO UPDATE SET "
            "bench = excluded.bench, since = excluded.since, host = excluded.host, "
            "process = excluded.process, holder = excluded.holder",
            {serial, bench, archiveTimeText(archiveNow()), host, process, holder});
        transaction.commit();
        // Recorded only after commit, so a statement or commit that throws leaves no entry to
        // release.
        held_->serialOf[holder] = serial;
        return RadioLock([held = std::weak_ptr<Held>(held_), holder] {
            if (auto h = held.lock()) h->release(holder);
        });
    });
}

}  // namespace qx
