#include "archive/Recorder.h"

namespace qx {

Recorder::Recorder(ArchiveLocation location, std::string spoolPath)
    : location_(location), spool_(std::move(spoolPath), location) {}

Recorder::~Recorder() {
    // An opening under way ends by its own time-out; the future waits for it.
}

Store* Recorder::store(std::string* why) {
    return store(why, openWait);
}

Store* Recorder::store(std::string* why, std::chrono::milliseconds wait) {
    if (store_) return store_.get();
    if (!opening_.valid()) {
        if (Clock::now() < retryAt_) {
            if (why) *why = lastFailure_;
            return nullptr;
        }
        opening_ =
            std::async(std::launch::async, [location = location_] { return openStore(location); });
    }
    if (opening_.wait_for(wait) != std::future_status::ready) {
        if (why) *why = "the archive (" + location_.describe() + ") did not answer yet";
        return nullptr;
    }
    auto opened = opening_.get();
    if (!opened) {
        lastFailure_ = opened.status.message;
        retryAt_ = Clock::now() + kRetryAfter;
        if (why) *why = lastFailure_;
        return nullptr;
    }
    store_ = std::move(opened.value);
    // What waited in the spool goes first, so the archive keeps the bench's
    // records in the order they were made.
    store_->sync(spool_);
    return store_.get();
}

int Recorder::finish() {
    // A failure a moment ago is no reason to give up on the spool now.
    tryAgain();
    if (Store* s = store(nullptr, std::chrono::hours(1))) s->sync(spool_);
    const Archived<int> left = spool_.pending();
    return left ? left.value : 0;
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
        // A connection lost is opened afresh, after a while.
        if (stored.status.failure == ArchiveFailure::Unreachable) {
            store_.reset();
            lastFailure_ = why;
            retryAt_ = Clock::now() + kRetryAfter;
        }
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
