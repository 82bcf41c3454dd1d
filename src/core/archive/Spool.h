#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveLocation.h"
#include "archive/SqlConnection.h"
#include "archive/Store.h"

namespace qx {

// The records a spool file holds for one archive, not yet sent there.
struct SpoolWaiting {
    // ArchiveLocation::identity(); empty for records an earlier version of
    // the program spooled without naming their archive.
    std::string identity;
    // The archive in words (describe()), never with a password; empty with
    // the identity.
    std::string archive;
    int records = 0;
    // Of them, those the archive refused the last time they were sent.
    int refused = 0;
};

// The bench's own SQLite file of records an archive could not take when
// they were made. Each record is kept for the archive it was meant for and
// sent only there; a file may hold records for several archives (a bench
// that records to a server and, now and then, to a file). Sending is by
// id, so a record sent twice (a sync cut off midway, two syncs at once) is
// still stored once.
//
// Any number of Spool objects may work on one file at once, from threads or
// programs of their own (the loop adds while the worker sends); one object
// may also be shared by threads. A record added is in the file once add()
// returns, whatever becomes of the program after.
class Spool {
public:
    // The spool at `path` of the records meant for `archive`.
    Spool(std::string path, ArchiveLocation archive);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    const std::string& path() const { return path_; }
    const ArchiveLocation& archive() const { return archive_; }

    // Each true when the spool did not hold the record for this archive yet.
    Archived<bool> add(const Version& version);
    Archived<bool> add(const FleetRunRecord& run);
    Archived<bool> add(const Note& note);
    Archived<bool> add(const JobEnd& end);

    // Records for this archive not yet sent.
    Archived<int> pending();
    // Every archive the file holds records not yet sent for, with their
    // counts (this spool's own among them).
    Archived<std::vector<SpoolWaiting>> waiting();

    // Sends this archive's records that `store` (opened at this archive) has
    // not had from the spool: fleet runs, versions, notes, then job ends,
    // each in the order added and marked sent once the store holds it. A
    // record the store refuses stays in the spool with the reason and the
    // rest go on; when the store cannot take any (gone, or of a newer
    // schema) the sending stops there, the rest kept for the next time.
    Archived<SyncCount> sendTo(Store& store);

    // Makes this archive's the records an earlier version of the program
    // spooled without naming their archive, so that sendTo() sends them
    // here; how many. Only for an archive the user named for them.
    Archived<int> claimUnbound();

private:
    struct Waiting {
        std::int64_t seq;
        std::string kind;
    };
    // No spool file yet: nothing ever waited, and none is made to say so.
    bool empty() const;
    // Under mutex_: the file opened and its tables made (those of an
    // earlier version carried over). Throws SqlError.
    SqlConnection& db();
    Archived<bool> keep(const char* kind, const std::string& id, const std::string& fields,
                        const std::vector<std::uint8_t>* image);
    // Sends one record: the store's answer, or nothing when another spool
    // on the file sent it meanwhile.
    std::optional<Archived<bool>> sendOne(Store& store, const Waiting& record);
    void mark(std::int64_t seq, const Archived<bool>& sent);

    std::string path_;
    ArchiveLocation archive_;
    std::string identity_;
    std::mutex mutex_;
    std::unique_ptr<SqlConnection> db_;
};

}  // namespace qx
