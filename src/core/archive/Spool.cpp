#include "archive/Spool.h"

#include <sys/stat.h>

#include "archive/SqliteStore.h"

namespace qx {

Spool::Spool(std::string path, ArchiveLocation archive)
    : path_(std::move(path)), archive_(std::move(archive)) {}
Spool::~Spool() = default;

ArchiveStatus Spool::open() {
    if (store_) return {};
    auto opened = SqliteStore::open(path_, OpenFor::Recording);
    if (!opened) return opened.status;
    try {
        opened.value->connection().script(
            "CREATE TABLE IF NOT EXISTS spool_sent (id TEXT PRIMARY KEY)");
    } catch (const SqlError& e) {
        return sqlFailure("cannot open the spool " + path_, e);
    }
    store_ = std::move(opened.value);
    return {};
}

Archived<bool> Spool::add(const Version& version) {
    if (ArchiveStatus s = open(); !s) return {false, s};
    return store_->record(version);
}

Archived<bool> Spool::add(const FleetRunRecord& run) {
    if (ArchiveStatus s = open(); !s) return {false, s};
    return store_->recordFleetRun(run);
}

Archived<bool> Spool::add(const Note& note) {
    if (ArchiveStatus s = open(); !s) return {false, s};
    // The note may be on a version the archive holds and the spool does not:
    // the archive checks it when it is sent.
    return store_->addNote(note, SqlStore::NoteOn::AnyVersion);
}

Archived<bool> Spool::add(const JobEnd& end) {
    return {false, {ArchiveFailure::Refused, "job " + end.jobId + "'s end cannot be spooled", {}}};
}

bool Spool::empty() const {
    struct stat st;
    return !store_ && ::stat(path_.c_str(), &st) != 0;
}

Archived<int> Spool::pending() {
    if (empty()) return {0, {}};
    if (ArchiveStatus s = open(); !s) return {0, s};
    try {
        const SqlRows rows = store_->connection().query(
            "SELECT (SELECT COUNT(*) FROM versions) + (SELECT COUNT(*) FROM fleet_runs) + "
            "(SELECT COUNT(*) FROM notes) - (SELECT COUNT(*) FROM spool_sent)");
        return {std::stoi(rows.at(0).at(0).value_or("0")), {}};
    } catch (const SqlError& e) {
        return {0, sqlFailure("cannot read the spool " + path_, e)};
    }
}

template <class R, class Send>
ArchiveStatus Spool::sendEach(const std::vector<R>& records, Send&& send, SyncCount& count) {
    SqlConnection& db = store_->connection();
    for (const R& r : records) {
        if (!db.query("SELECT 1 FROM spool_sent WHERE id = $1", {r.id}).empty()) continue;
        const Archived<bool> sent = send(r);
        const ArchiveFailure f = sent.status.failure;
        if (f == ArchiveFailure::Refused || f == ArchiveFailure::NotFound ||
            f == ArchiveFailure::Damaged) {
            // This record only: the others still go, and it stays for a look.
            ++count.refused;
            if (count.firstRefusal.empty()) count.firstRefusal = sent.status.message;
            continue;
        }
        if (!sent) return sent.status;
        ++(sent.value ? count.sent : count.alreadyThere);
        db.execute("INSERT INTO spool_sent (id) VALUES ($1) ON CONFLICT (id) DO NOTHING", {r.id});
    }
    return {};
}

Archived<SyncCount> Spool::sendTo(Store& store) {
    Archived<SyncCount> out;
    if (empty()) return out;
    if (ArchiveStatus s = open(); !s) {
        out.status = s;
        return out;
    }
    try {
        auto runs = store_->fleetRuns();
        if (!runs) return {out.value, runs.status};
        if (ArchiveStatus s = sendEach(
                runs.value, [&](const FleetRunRecord& r) { return store.recordFleetRun(r); },
                out.value);
            !s)
            return {out.value, s};

        std::vector<Version> versions;
        for (const SqlRow& row : store_->connection().query(
                 "SELECT id FROM versions WHERE id NOT IN (SELECT id FROM spool_sent) "
                 "ORDER BY seq")) {
            // One image in memory at a time.
            Version stub;
            stub.id = row.at(0).value_or("");
            versions.push_back(std::move(stub));
        }
        if (ArchiveStatus s = sendEach(
                versions,
                [&](const Version& stub) {
                    Archived<Version> v = store_->version(stub.id);
                    return v ? store.record(v.value) : Archived<bool>{false, v.status};
                },
                out.value);
            !s)
            return {out.value, s};

        auto notes = store_->notes();
        if (!notes) return {out.value, notes.status};
        if (ArchiveStatus s = sendEach(
                notes.value, [&](const Note& n) { return store.addNote(n); }, out.value);
            !s)
            return {out.value, s};
    } catch (const SqlError& e) {
        out.status = sqlFailure("cannot read the spool " + path_, e);
    }
    return out;
}

}  // namespace qx
