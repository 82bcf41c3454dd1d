#include "archive/Recorder.h"

namespace qx {

Recorder::Recorder(ArchiveLocation location, std::string spoolPath)
    : location_(std::move(location)), spool_(std::move(spoolPath)) {}
Recorder::~Recorder() = default;

Store* Recorder::store(std::string* why) {
    if (!store_) {
        auto opened = openStore(location_);
        if (!opened) {
            if (why) *why = opened.status.message;
            return nullptr;
        }
        store_ = std::move(opened.value);
        // What waited in the spool goes first, so the archive keeps the
        // bench's records in the order they were made.
        store_->sync(spool_);
    }
    return store_.get();
}

template <class R, class ToStore>
RecordOutcome Recorder::keep(const R& record, ToStore&& toStore) {
    RecordOutcome out;
    std::string why;
    if (Store* s = store(&why)) {
        const Archived<bool> stored = toStore(*s);
        if (stored) {
            out.kept =
                stored.value ? RecordOutcome::Kept::Stored : RecordOutcome::Kept::AlreadyStored;
            return out;
        }
        why = stored.status.message;
        if (stored.status.failure == ArchiveFailure::Refused ||
            stored.status.failure == ArchiveFailure::NotFound) {
            out.kept = RecordOutcome::Kept::Refused;
            out.message = why;
            return out;
        }
        // A connection lost is opened afresh next time.
        if (stored.status.failure == ArchiveFailure::Unreachable) store_.reset();
    }
    const Archived<bool> spooled = spool_.add(record);
    out.kept = spooled ? RecordOutcome::Kept::Spooled : RecordOutcome::Kept::Lost;
    out.message = spooled ? why + "; kept in the spool " + spool_.path() + " to send later"
                          : why + "; and the spool failed too: " + spooled.status.message;
    return out;
}

RecordOutcome Recorder::record(const Version& version) {
    return keep(version, [&](Store& s) { return s.record(version); });
}

RecordOutcome Recorder::recordFleetRun(const FleetRunRecord& run) {
    return keep(run, [&](Store& s) { return s.recordFleetRun(run); });
}

RecordOutcome Recorder::addNote(const Note& note) {
    return keep(note, [&](Store& s) { return s.addNote(note); });
}

}  // namespace qx
