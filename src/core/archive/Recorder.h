#pragma once

#include <chrono>
#include <future>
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
//
// A clone must never wait on the archive: a server that does not answer
// could hold the program for the connection's whole time-out while radios
// wait on the line. So the archive is opened on a thread of its own, waited
// for only a moment; meanwhile records go to the spool, and after a failure
// no new attempt is made for a while.
class Recorder {
public:
    Recorder(ArchiveLocation location, std::string spoolPath = defaultSpoolPath());
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // How long a record waits for the archive to open, and how long after a
    // failure to open it the next attempt waits.
    static constexpr std::chrono::milliseconds kOpenWait{150};
    static constexpr std::chrono::seconds kRetryAfter{30};

    const ArchiveLocation& location() const { return location_; }
    // What a record waits; a test on a loaded machine may wait longer.
    std::chrono::milliseconds openWait = kOpenWait;

    RecordOutcome record(const Version& version);
    RecordOutcome recordFleetRun(const FleetRunRecord& run);
    RecordOutcome addNote(const Note& note);

    // The open archive, or nothing with why not. Opening is started when
    // needed and waited for up to `wait` (openWait when not given).
    Store* store(std::string* why = nullptr);
    Store* store(std::string* why, std::chrono::milliseconds wait);
    // The user asks again (Refresh): the next call tries to open the archive
    // even if it failed a moment ago.
    void tryAgain() { retryAt_ = {}; }
    // Before the program ends: the archive waited for as long as it takes to
    // open (its own time-out) and the spool sent, so that a command leaves
    // nothing behind that could have been stored. The records still in the
    // spool.
    int finish();
    Spool& spool() { return spool_; }

private:
    template <class R, class ToStore>
    RecordOutcome keep(const R& record, ToStore&& toStore);

    using Clock = std::chrono::steady_clock;

    ArchiveLocation location_;
    Spool spool_;
    std::unique_ptr<Store> store_;
    std::future<Archived<std::unique_ptr<Store>>> opening_;
    Clock::time_point retryAt_{};
    std::string lastFailure_;
};

}  // namespace qx
