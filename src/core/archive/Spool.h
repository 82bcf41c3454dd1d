#pragma once

#include <memory>
#include <string>

#include "archive/ArchiveLocation.h"
#include "archive/Store.h"

namespace qx {

class SqliteStore;

// The bench's own SQLite file of records the archive could not take when
// they were made. Sending is by id, so a record sent twice (a sync cut off
// midway, two syncs at once) is still stored once.
class Spool {
public:
    // The spool at `path` of the records meant for `archive`: it keeps
    // them for that archive and sends them only there.
    Spool(std::string path, ArchiveLocation archive);
    ~Spool();

    const std::string& path() const { return path_; }

    Archived<bool> add(const Version& version);
    Archived<bool> add(const FleetRunRecord& run);
    Archived<bool> add(const Note& note);
    Archived<bool> add(const JobEnd& end);

    // Records not yet sent.
    Archived<int> pending();

    // Sends what `store` has not had from this spool: fleet runs, versions,
    // then notes, each marked sent once the store holds it. A record the
    // store refuses stays in the spool and the rest go on; when the store
    // cannot take any (gone, or of a newer schema) the sending stops there,
    // the rest kept for the next time.
    Archived<SyncCount> sendTo(Store& store);

private:
    // No spool file yet: nothing ever waited, and none is made to say so.
    bool empty() const;
    ArchiveStatus open();
    template <class R, class Send>
    ArchiveStatus sendEach(const std::vector<R>& records, Send&& send, SyncCount& count);

    std::string path_;
    ArchiveLocation archive_;
    std::unique_ptr<SqliteStore> store_;
};

}  // namespace qx
