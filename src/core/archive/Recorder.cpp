#include "archive/Recorder.h"

#include <algorithm>
#include <thread>
#include <type_traits>

#include "comm/TimerHost.h"

namespace qx {
namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks for answers while any is outstanding: well within
// the shortest deadline, and nothing at all while none is.
constexpr std::int32_t kPollMs = 10;

// A record's way into the store, on the archive's thread.
template <class R>
Archived<bool> storeRecord(Store& store, const R& record);
template <>
Archived<bool> storeRecord(Store& store, const Version& v) {
    return store.record(v);
}
template <>
Archived<bool> storeRecord(Store& store, const FleetRunRecord& run) {
    return store.recordFleetRun(run);
}
template <>
Archived<bool> storeRecord(Store& store, const Note& note) {
    return store.addNote(note);
}
template <>
Archived<bool> storeRecord(Store& store, const JobEnd& end) {
    return store.endJob(end);
}

// The number the archive gave a version it holds: the newest's, unless
// another arrived in between.
int versionNumber(Store& store, const Version& v) {
    const std::string radio = v.serial.empty() ? v.id : v.serial;
    if (const auto newest = store.newestVersion(radio);
        newest && newest.value && newest.value->id == v.id)
        return newest.value->number;
    if (const auto history = store.history(radio))
        for (const HistoryEntry& e : history.value)
            if (e.id == v.id) return e.number;
    return 0;
}

// The end of a job taken that is not carried out: that of a row or a
// template refused.
JobEnd notCarriedOut(const Job& job, const std::string& bench, const std::string& why) {
    JobEnd e{job.id, false, kJobNotCarriedOut, why, bench, {}, job.attempt};
    stampHere(e);
    return e;
}

// Why a job the archive handed out late waits for the next bench.
constexpr const char* kTakenLate =
    "taken after the bench had stopped waiting for it; not written, waiting again";

bool refusedOutright(ArchiveFailure f) {
    return f == ArchiveFailure::Refused || f == ArchiveFailure::NotFound;
}

class HoldRequest : public ArchiveWorker::Request {
public:
    HoldRequest(std::string serial, std::string bench)
        : serial_(std::move(serial)), bench_(std::move(bench)) {}
    Archived<WriteHold> result;

protected:
    ArchiveStatus run(Store* store, const ArchiveStatus& unavailable) override {
        if (!store) {
            result.status = unavailable;
            return {};
        }
        Archived<RadioLock> lock = store->lockRadio(serial_, bench_);
        if (!lock) {
            result.status = lock.status;
            return lock.status;
        }
        result.value.lock = std::move(lock.value);
        // Without the newest version the write still goes: it names none.
        if (const auto newest = store->newestVersion(serial_); newest && newest.value)
            result.value.newestVersion = newest.value->id;
        return {};
    }
    // Nobody writes under a lock taken after the write stopped waiting.
    void late(Store*) override { result.value.lock.release(); }

private:
    std::string serial_, bench_;
};

class TakeRequest : public ArchiveWorker::Request {
public:
    TakeRequest(std::string serial, std::string bench, std::chrono::milliseconds lease)
        : serial_(std::move(serial)), bench_(std::move(bench)), lease_(lease) {}
    Archived<TakeAnswer> result;

protected:
    ArchiveStatus run(Store* store, const ArchiveStatus& unavailable) override {
        if (!store) {
            result.status = unavailable;
            return {};
        }
        auto taken = store->takeJob(serial_, bench_, lease_);
        if (!taken || !taken.value.job) {
            result.status = taken.status;
            result.value.newest = std::move(taken.value.newest);
            return taken.status;
        }
        auto image = store->jobTemplate(*taken.value.job);
        if (!image) {
            // A job that cannot be carried out ends failed at once, so that
            // it waits for a bench that can.
            store->endJob(notCarriedOut(*taken.value.job, bench_, image.status.message));
            result.status = image.status;
            return image.status.failure == ArchiveFailure::Unreachable ? image.status
                                                                       : ArchiveStatus{};
        }
        result.value.taken = TakenJob{std::move(*taken.value.job), std::move(image.value)};
        return {};
    }
    void late(Store* store) override {
        if (store && result.value.taken)
            store->endJob(notCarriedOut(result.value.taken->job, bench_, kTakenLate));
    }

private:
    std::string serial_, bench_;
    std::chrono::milliseconds lease_;
};

}  // namespace

// Named outside the file's own namespace: the recorder's members hold it.
namespace detail {

// A record on its way: the archive's answer is its outcome.
template <class R>
class RecordRequest : public ArchiveWorker::Request {
public:
    explicit RecordRequest(R record) : record(std::move(record)) {}
    R record;
    Archived<bool> result;
    int number = 0;  // of a version the store holds

protected:
    ArchiveStatus run(Store* store, const ArchiveStatus& unavailable) override {
        if (!store) {
            result.status = unavailable;
            return {};
        }
        result = storeRecord(*store, record);
        if constexpr (std::is_same_v<R, Version>)
            if (result) number = versionNumber(*store, record);
        return result.status;
    }
};

// A lock given back, released on the archive's thread.
class ReleaseRequest : public ArchiveWorker::Request {
public:
    explicit ReleaseRequest(std::shared_ptr<RadioLock> lock) : lock_(std::move(lock)) {}

protected:
    ArchiveStatus run(Store*, const ArchiveStatus&) override {
        lock_->release();
        return {};
    }
    void late(Store*) override {}

private:
    std::shared_ptr<RadioLock> lock_;
};

}  // namespace detail

std::string recordNotice(const RecordOutcome& outcome, const char* what) {
    using Kept = RecordOutcome::Kept;
    // A server's own message runs over lines; a notice is one.
    std::string why;
    for (const char c : outcome.message)
        if (c != '\n' && c != '\t')
            why += c;
        else if (!why.empty() && why.back() != ' ')
            why += ' ';
    switch (outcome.kept) {
        case Kept::Stored:
        case Kept::AlreadyStored:
            return {};
        case Kept::Spooled:
            return std::string("The archive did not take the ") + what + " now (" + why + ").";
        case Kept::Refused:
            return std::string("The archive refused the ") + what + ": " + why;
        case Kept::Lost:
            return std::string("The ") + what + " could not be kept in the archive: " + why;
    }
    return {};
}

ArchiveCall& ArchiveCall::operator=(ArchiveCall&& other) noexcept {
    if (this != &other) {
        cancel();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

bool ArchiveCall::pending() const {
    return slot_ && !slot_->cancelled && !slot_->answered;
}

void ArchiveCall::cancel() {
    if (slot_) slot_->cancelled = true;
    slot_.reset();
}

Recorder::Recorder(ArchiveLocation location, std::string spoolPath)
    : location_(location),
      spool_(spoolPath, location),
      worker_(
          std::make_shared<ArchiveWorker>(std::move(location), std::move(spoolPath), kRetryAfter)),
      poll_(cmcTask::create()) {
    poll_->setCallback(&Recorder::tick, this);
}

Recorder::~Recorder() {
    poll_->detach();
    // Records on their way are kept in the spool; answers nobody gets.
    settle(true, true);
    worker_.reset();
}

void Recorder::tick(void* self, cmcTask*) {
    static_cast<Recorder*>(self)->settle(false);
}

void Recorder::expect(Outstanding o) {
    worker_->post(o.request);
    outstanding_.push_back(std::move(o));
    if (poll_->idle() && TimerHost::installed()) poll_->setInterval(kPollMs);
}

bool Recorder::settle(bool giveUpAll, bool quiet) {
    // A delivery may post again, or run a nested loop that ticks here: the
    // list is taken whole and what remains put back.
    if (settling_) return !outstanding_.empty();
    settling_ = true;
    const Clock::time_point now = Clock::now();
    std::vector<Outstanding> due, left;
    for (Outstanding& o : outstanding_) {
        // Past its deadline it is due either way: given up, or, when it
        // ended just now and cannot be given up, delivered.
        if (!o.request->done() && (giveUpAll || now >= o.deadline)) o.request->abandon();
        (o.request->done() || o.request->abandoned() ? due : left).push_back(std::move(o));
    }
    outstanding_ = std::move(left);
    for (Outstanding& o : due) {
        if (o.request->done())
            o.deliver(quiet);
        else
            o.giveUp(quiet);
    }
    settling_ = false;
    if (outstanding_.empty() && !poll_->idle()) poll_->setInterval(-1);
    return !outstanding_.empty();
}

template <class R>
RecordOutcome Recorder::spool(const R& record, const std::string& why) {
    RecordOutcome out;
    const Archived<bool> spooled = spool_.add(record);
    if (spooled) worker_->spoolGrew();
    out.kept = spooled ? RecordOutcome::Kept::Spooled : RecordOutcome::Kept::Lost;
    out.message = spooled ? why + "; kept in the spool " + spool_.path() + " to send later"
                          : why + "; and the spool failed too: " + spooled.status.message;
    return out;
}

void Recorder::tell(const RecordOutcome& outcome, const char* what) {
    if (!notice) return;
    if (const std::string text = recordNotice(outcome, what); !text.empty()) notice(text);
}

ArchiveStatus Recorder::notInTime() const {
    return {ArchiveFailure::Unreachable,
            "the archive (" + location_.describe() + ") did not answer in time",
            {}};
}

template <class R>
void Recorder::keep(const R& record, const char* what,
                    std::function<void(const RecordOutcome&)> told) {
    auto request = std::make_shared<detail::RecordRequest<R>>(record);
    Outstanding o;
    o.request = request;
    o.deadline = Clock::now() + recordWait;
    o.deliver = [this, request, what, told](bool quiet) {
        const Archived<bool>& stored = request->result;
        RecordOutcome out;
        if (stored) {
            out.kept =
                stored.value ? RecordOutcome::Kept::Stored : RecordOutcome::Kept::AlreadyStored;
        } else if (refusedOutright(stored.status.failure)) {
            // Kept all the same, with why: a bench's clock ahead of the
            // server's, or a job's end before its write, is taken later;
            // what never will be stays there to be seen.
            out = spool(request->record, stored.status.message);
            if (out.kept == RecordOutcome::Kept::Spooled) out.kept = RecordOutcome::Kept::Refused;
        } else {
            out = spool(request->record, stored.status.message);
        }
        out.number = request->number;
        if (!quiet) tell(out, what);
        if (told) told(out);
    };
    o.giveUp = [this, request, what, told](bool quiet) {
        const RecordOutcome out = spool(request->record, notInTime().message);
        if (!quiet) tell(out, what);
        if (told) told(out);
    };
    expect(std::move(o));
}

void Recorder::record(const Version& version) {
    keep(version, versionKindName(version.kind));
}

ArchiveCall Recorder::record(const Version& version,
                             std::function<void(const RecordOutcome&)> told) {
    auto slot = std::make_shared<ArchiveCall::Slot>();
    keep(version, versionKindName(version.kind), [slot, told](const RecordOutcome& out) {
        if (slot->cancelled || slot->answered) return;
        slot->answered = true;
        if (told) told(out);
    });
    return ArchiveCall(slot);
}

void Recorder::recordFleetRun(const FleetRunRecord& run, const char* what) {
    keep(run, what);
}

void Recorder::endJob(const JobEnd& end) {
    keep(end, "job's end");
}

void Recorder::addNote(const Note& note) {
    keep(note, "note");
}

ArchiveCall Recorder::holdForWrite(const std::string& serial,
                                   std::function<void(Archived<WriteHold>)> done) {
    auto slot = std::make_shared<ArchiveCall::Slot>();
    const auto answer = [slot, done](Archived<WriteHold> result) {
        if (slot->cancelled || slot->answered) return;  // the lock goes with it
        slot->answered = true;
        if (done) done(std::move(result));
    };
    auto request = std::make_shared<HoldRequest>(serial, benchName());
    Outstanding o;
    o.request = request;
    o.deadline = Clock::now() + holdWait;
    o.deliver = [this, request, answer](bool quiet) {
        Archived<WriteHold> result = std::move(request->result);
        result.value.lock = releasedThere(std::move(result.value.lock));
        if (!quiet) answer(std::move(result));
    };
    o.giveUp = [this, answer](bool quiet) {
        if (!quiet) answer({{}, notInTime()});
    };
    expect(std::move(o));
    return ArchiveCall(slot);
}

ArchiveCall Recorder::takeJob(const std::string& serial, const std::string& bench,
                              std::chrono::milliseconds lease,
                              std::function<void(Archived<TakeAnswer>)> done) {
    auto slot = std::make_shared<ArchiveCall::Slot>();
    auto request = std::make_shared<TakeRequest>(serial, bench, lease);
    // A job taken for a caller that is gone waits for another bench.
    const auto answer = [this, slot, done](Archived<TakeAnswer> result) {
        if (slot->cancelled || slot->answered) {
            if (result && result.value.taken) endTaken(result.value.taken->job);
            return;
        }
        slot->answered = true;
        if (done) done(std::move(result));
    };
    Outstanding o;
    o.request = request;
    o.deadline = Clock::now() + takeWait;
    o.deliver = [this, request, answer](bool quiet) {
        if (!quiet) return answer(std::move(request->result));
        if (request->result && request->result.value.taken)
            endTaken(request->result.value.taken->job);
    };
    o.giveUp = [this, answer](bool quiet) {
        if (!quiet) answer({{}, notInTime()});
    };
    expect(std::move(o));
    return ArchiveCall(slot);
}

void Recorder::endTaken(const Job& job) {
    endJob(notCarriedOut(job, job.bench, kTakenLate));
}

RadioLock Recorder::releasedThere(RadioLock lock) {
    if (!lock.held()) return {};
    // The lock's own release runs statements on the archive's connection:
    // it goes back to that thread, and with the recorder gone it is the
    // closing connection that releases it.
    auto kept = std::make_shared<RadioLock>(std::move(lock));
    return RadioLock([worker = std::weak_ptr<ArchiveWorker>(worker_), kept] {
        if (const auto alive = worker.lock())
            alive->post(std::make_shared<detail::ReleaseRequest>(kept));
    });
}

int Recorder::finish(const std::function<bool()>& interrupted) {
    // A failure a moment ago is no reason to give up on the spool now.
    worker_->tryAgain();
    // An empty request behind the others: the spool is sent before it
    // whenever the archive is reached, so its end means all was sent.
    worker_->spoolGrew();
    ArchiveCall flushed = ask<bool>(
        [](Store&) {
            return Archived<bool>{true, {}};
        },
        {}, std::chrono::hours(1));
    std::uint64_t progress = worker_->ended();
    Clock::time_point quiet = Clock::now() + kFinishWait;
    while (settle(false)) {
        if (interrupted && interrupted()) break;
        if (const std::uint64_t now = worker_->ended(); now != progress) {
            progress = now;
            quiet = Clock::now() + kFinishWait;
        }
        if (Clock::now() >= quiet) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    settle(true);
    const Archived<int> left = spool_.pending();
    return left ? left.value : 0;
}

}  // namespace qx
