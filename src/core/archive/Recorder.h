#pragma once

#include <memory>
#include <string>

#include "archive/ArchiveLocation.h"
#include "archive/Spool.h"
#include "archive/Store.h"

namespace qx {

// What became of a record handed to the recorder.
struct RecordOutcome {
    // Refused: the record itself is not one the archive takes (no id, a
    // note on a version it does not hold); Lost: neither the archive nor the
    // spool could keep it.
    enum class Kept { Stored, AlreadyStored, Spooled, Refused, Lost };
    Kept kept = Kept::Lost;
    // Why the archive did not take it; empty when it did.
    std::string message;
};

// How the clone commands keep what they read and write: into the archive,
// or, when it cannot take the record now, into the bench's spool, so that the
// clone goes on and nothing is lost. Every time the archive is reached the
// spool is sent first.
class Recorder {
public:
    Recorder(ArchiveLocation location, std::string spoolPath = defaultSpoolPath());
    ~Recorder();

    RecordOutcome record(const Version& version);
    RecordOutcome recordFleetRun(const FleetRunRecord& run);
    RecordOutcome addNote(const Note& note);

    // The open archive (opened now if it can be), or nothing with why not.
    Store* store(std::string* why = nullptr);
    Spool& spool() { return spool_; }

private:
    template <class R, class ToStore>
    RecordOutcome keep(const R& record, ToStore&& toStore);

    ArchiveLocation location_;
    Spool spool_;
    std::unique_ptr<Store> store_;
};

}  // namespace qx
