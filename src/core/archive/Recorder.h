#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveLocation.h"
#include "archive/ArchiveWorker.h"
#include "archive/Spool.h"
#include "archive/Store.h"
#include "comm/Task.h"

namespace qx {

// What became of a record handed to the recorder.
struct RecordOutcome {
    // Refused: the archive would not take the record now (a note on a
    // version it does not hold, a time later than its clock allows); it is
    // kept in the spool with why, and sent again at each sync. Lost: neither
    // the archive nor the spool could keep it.
    enum class Kept { Stored, AlreadyStored, Spooled, Refused, Lost };
    Kept kept = Kept::Lost;
    // Why the archive did not take it; empty when it did.
    std::string message;
    // A version's number in its radio's history, once the archive holds it;
    // 0 otherwise.
    int number = 0;
};

// What the user is told of a record the archive did not take at once (kept
// in the spool, or lost); empty when the archive holds it.
std::string recordNotice(const RecordOutcome& outcome, const char* what);

// An answer the archive owes a caller on the loop: delivered only while
// this lives, so that an object waiting for one simply keeps it as a member.
class ArchiveCall {
public:
    struct Slot;
    ArchiveCall() = default;
    explicit ArchiveCall(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    ArchiveCall(ArchiveCall&&) noexcept = default;
    ArchiveCall& operator=(ArchiveCall&& other) noexcept;
    ArchiveCall(const ArchiveCall&) = delete;
    ArchiveCall& operator=(const ArchiveCall&) = delete;
    ~ArchiveCall() { cancel(); }

    // Whether the answer is still to come.
    bool pending() const;
    // The answer is never delivered.
    void cancel();

private:
    std::shared_ptr<Slot> slot_;
};

// A write's hold on a radio: its lock, and the id of the newest version the
// archive holds of it (what the write replaces; empty when none).
struct WriteHold {
    RadioLock lock;
    std::string newestVersion;
};

// A job a bench took, with its template, ready to be carried out.
struct TakenJob {
    Job job;
    std::vector<std::uint8_t> templateImage;
};

// What a bench's request for a radio's job found: the job it took, or the
// serial's job that tells why none was (JobTaking::newest); neither when
// the archive holds no job of the radio.
struct TakeAnswer {
    std::optional<TakenJob> taken;
    std::optional<Job> newest;
};

// How the clone commands and the bench keep what they read and write, and
// ask the archive what they need, without ever waiting for it: every
// request goes to the archive's own thread (ArchiveWorker) and its answer
// comes back through the timer host, each within a deadline. A record the
// archive does not take within its deadline goes into the bench's spool,
// bound to this archive and sent when it is reached again; a question not
// answered in time is answered "unreachable", and whoever asked takes the
// way an offline bench takes.
class Recorder {
public:
    Recorder(ArchiveLocation location, std::string spoolPath = defaultSpoolPath());
    // Records not taken yet go into the spool; whatever waits on the server
    // is stopped.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // How long a record waits for the archive before it is spooled, a
    // write for its lock on the radio, a bench for its job, a user for an
    // answer; how long after a failure to reach the archive the next attempt
    // waits; how long a command's end waits while the archive makes no
    // progress.
    static constexpr std::chrono::milliseconds kRecordWait{150};
    static constexpr std::chrono::milliseconds kHoldWait{2000};
    static constexpr std::chrono::milliseconds kTakeWait{2000};
    static constexpr std::chrono::milliseconds kAskWait{10000};
    static constexpr std::chrono::seconds kRetryAfter{30};
    static constexpr std::chrono::milliseconds kFinishWait{800};

    const ArchiveLocation& location() const { return location_; }
    // Told of every record the archive did not take at once, in the user's
    // words (recordNotice); none: told nowhere.
    std::function<void(const std::string&)> notice;
    // The deadlines in force; a test on a loaded machine, about what is
    // kept rather than when, lets them all wait longer (waitLonger).
    std::chrono::milliseconds recordWait = kRecordWait;
    std::chrono::milliseconds holdWait = kHoldWait;
    std::chrono::milliseconds takeWait = kTakeWait;
    void waitLonger(std::chrono::milliseconds wait) { recordWait = holdWait = takeWait = wait; }

    void record(const Version& version);
    // The same, with what became of it told to `told` on the loop while the
    // call lives (the record is kept either way).
    ArchiveCall record(const Version& version, std::function<void(const RecordOutcome&)> told);
    // `what` names the run in a notice ("fleet run", "bench run").
    void recordFleetRun(const FleetRunRecord& run, const char* what = "fleet run");
    void endJob(const JobEnd& end);
    void addNote(const Note& note);

    // The lock a write of the radio of `serial` holds while it runs, and
    // the version it replaces. Held (naming the bench) when another bench
    // writes it; unreachable when the archive did not answer within
    // kHoldWait, and a write then goes on without, as an offline bench must.
    ArchiveCall holdForWrite(const std::string& serial,
                             std::function<void(Archived<WriteHold>)> done);
    // The waiting job of `serial`, now taken by `bench` for `lease`, with
    // its template; else why none was. A job whose template is damaged is
    // ended failed and not handed out. A job taken after the bench stopped
    // waiting is ended failed at once, so that it waits again.
    ArchiveCall takeJob(const std::string& serial, const std::string& bench,
                        std::chrono::milliseconds lease,
                        std::function<void(Archived<TakeAnswer>)> done);

    // Any question to the store, run on the archive's thread (`work` must
    // touch nothing of the loop's), its answer to `done` on the loop.
    template <class T>
    ArchiveCall ask(std::function<Archived<T>(Store&)> work, std::function<void(Archived<T>)> done,
                    std::chrono::milliseconds wait = kAskWait);

    // The user asks again (Refresh): the next request opens the archive even
    // if it failed a moment ago.
    void tryAgain() { worker_->tryAgain(); }
    // Before a command ends: waits for what is under way and for the spool
    // to be sent, as long as the archive makes progress (at most
    // kFinishWait without any) and `interrupted` says nothing; what is not
    // taken by then stays in the spool. The records still waiting there.
    int finish(const std::function<bool()>& interrupted = {});
    // The records of this archive waiting in the spool.
    Archived<int> pending() { return spool_.pending(); }
    const std::string& spoolPath() const { return spool_.path(); }

    // What is still to be answered; for tests.
    std::size_t outstanding() const { return outstanding_.size(); }

private:
    struct Outstanding {
        std::shared_ptr<ArchiveWorker::Request> request;
        std::chrono::steady_clock::time_point deadline;
        // It ended, or its deadline passed first. `quiet` while the
        // recorder goes: a record is still kept, nobody is told.
        std::function<void(bool quiet)> deliver;
        std::function<void(bool quiet)> giveUp;
    };
    // A record on its way, spooled when the archive does not take it
    // within recordWait; its outcome told to `notice` (as `what`).
    template <class R>
    void keep(const R& record, const char* what,
              std::function<void(const RecordOutcome&)> told = {});
    // Why an answer did not come: the archive took longer than its deadline.
    ArchiveStatus notInTime() const;
    template <class R>
    RecordOutcome spool(const R& record, const std::string& why);
    void tell(const RecordOutcome& outcome, const char* what);
    // The loop's hold on a lock the archive's thread took.
    RadioLock releasedThere(RadioLock lock);
    // A job taken for nobody ends failed, so that it waits on no bench.
    void endTaken(const Job& job);
    void expect(Outstanding outstanding);
    // Delivers what ended and gives up what is overdue (with `giveUpAll`,
    // all that has not ended); true while anything is outstanding.
    bool settle(bool giveUpAll, bool quiet = false);
    static void tick(void* self, cmcTask*);

    ArchiveLocation location_;
    Spool spool_;  // the loop's: records added here while the archive is away
    std::shared_ptr<ArchiveWorker> worker_;
    std::vector<Outstanding> outstanding_;
    TaskPtr poll_;
    bool settling_ = false;
};

// The typed request behind Recorder::ask.
struct ArchiveCall::Slot {
    bool cancelled = false;
    bool answered = false;
};

namespace detail {

template <class T>
class AskRequest : public ArchiveWorker::Request {
public:
    explicit AskRequest(std::function<Archived<T>(Store&)> work) : work_(std::move(work)) {}
    Archived<T> result;

protected:
    ArchiveStatus run(Store* store, const ArchiveStatus& unavailable) override {
        if (!store) {
            result.status = unavailable;
            return {};
        }
        result = work_(*store);
        return result.status;
    }

private:
    std::function<Archived<T>(Store&)> work_;
};

}  // namespace detail

template <class T>
ArchiveCall Recorder::ask(std::function<Archived<T>(Store&)> work,
                          std::function<void(Archived<T>)> done, std::chrono::milliseconds wait) {
    auto request = std::make_shared<detail::AskRequest<T>>(std::move(work));
    auto slot = std::make_shared<ArchiveCall::Slot>();
    const auto answer = [slot, done](Archived<T> result) {
        if (slot->cancelled || slot->answered) return;
        slot->answered = true;
        if (done) done(std::move(result));
    };
    Outstanding o;
    o.request = request;
    o.deadline = std::chrono::steady_clock::now() + wait;
    o.deliver = [request, answer](bool quiet) {
        if (!quiet) answer(std::move(request->result));
    };
    o.giveUp = [this, answer](bool quiet) {
        if (!quiet) answer({{}, notInTime()});
    };
    expect(std::move(o));
    return ArchiveCall(slot);
}

}  // namespace qx
