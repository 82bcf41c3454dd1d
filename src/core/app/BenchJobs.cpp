/*
 * Answers a bench's request for a radio's work by serial number from one of three sources: a fleet
 * table held in memory, the archive's job queue reached through asynchronous asks, or a pair that
 * asks the first and then the second. BenchJobSources picks one of these from what it is given, or
 * else a source that never has work. Every take answers through its callback with a BenchLookup.
 * Each job handed out as Work is later returned by id through end. The table source keeps line
 * numbers in taken and done sets. The archive source keeps held jobs in a map by id and renews
 * their leases on a timer while any job is held. The pair sends each end back to the source that
 * gave that job.
 */
#include "app/BenchJobs.h"

#include <algorithm>
#include <ctime>

#include "app/ArchiveRecords.h"
#include "app/FailureAdvice.h"
#include "archive/Recorder.h"
#include "comm/TimerHost.h"

namespace qx {

TableBenchJobs::TableBenchJobs(std::string templatePath, FleetTable table)
    : template_(std::move(templatePath)),
      table_(std::make_shared<const FleetTable>(std::move(table))) {}

BenchLookup TableBenchJobs::take(const std::string& serial) {
    BenchLookup lookup;
    const FleetRow* row = table_->rowFor(serial);
    // A serial with no row, or one matched only by the "*" row, gets the default None kind, so a
    // radio plugged in by mistake is never written.
    if (!row || row->key == kAnyRadio) {
        lookup.message = "no row for serial " + serial + " in the table; not written";
        return lookup;
    }
    const std::string id = std::to_string(row->line);
    if (done_.count(id) || taken_.count(id)) {
        lookup.message = "its row (line " + id + ") is " +
                         (done_.count(id) ? "done already" : "being written on another port") +
                         "; not written";
        return lookup;
    }
    taken_.insert(id);
    lookup.kind = BenchLookup::Kind::Work;
    lookup.jobId = id;
    lookup.work.templatePath = template_;
    lookup.work.table = table_;
    // The row pointer is turned into an index by its distance from the first row, and the counter
    // is that index plus one: the first row gets counter 1.
    lookup.work.row = std::size_t(row - table_->rows.data());
    lookup.work.counter = int(lookup.work.row) + 1;
    return lookup;
}

// A failed end only releases the line from taken_, so replugging the radio can take it again; a
// done end also puts it in done_.
void TableBenchJobs::end(const std::string& jobId, bool done, int, const std::string&) {
    taken_.erase(jobId);
    if (done) done_.insert(jobId);
}

// The table answers at once, inside the call, with the same lookup the synchronous take returns.
void TableBenchJobs::take(const std::string& serial, Answer answer) {
    answer(take(serial));
}

namespace {

// A moment as the technician's clock shows it: "10:02".
std::string clockAt(ArchiveTime time) {
    const std::time_t at = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&at, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

// Did the attempt before the one just taken leave the radio half-way? It
// never ended (its bench went, its lease ran out or it was released), or it
// failed once the write was under way.
bool leftUnfinished(const Job& job) {
    // The last attempt is the one just taken, so fewer than two attempts means there is no earlier
    // attempt to judge.
    if (job.attempts.size() < 2) return false;
    const JobAttempt& before = job.attempts[job.attempts.size() - 2];
    // An earlier attempt counts as unfinished when its done flag was never set, or when it ended
    // not done with any code other than kJobNotCarriedOut. For example, attempts of [failed with a
    // write error, current] give true.
    return !before.done || (!*before.done && before.resultCode != kJobNotCarriedOut);
}

// Why a radio whose job the archive did not hand out is not written, in the
// words a technician needs at the bench.
BenchLookup withoutJob(const std::string& serial, const std::optional<Job>& newest) {
    BenchLookup lookup;
    if (!newest) {
        lookup.message = "no job for serial " + serial + " in the archive; not written";
        return lookup;
    }
    const Job& job = *newest;
    switch (job.state) {
        case JobState::Taken:
            // Its bench is writing it elsewhere, or went away half-way: the
            // radio here was most likely left partly written.
            lookup.unfinished = true;
            // The time shown is when the job was taken, or when it was queued if no take time is
            // set; the lease clause appears only when a lease end is known.
            lookup.message =
                "taken by bench " + job.bench + " at " + clockAt(job.taken.value_or(job.queued)) +
                " (" +
                (job.leaseUntil ? "its lease runs out at " + clockAt(*job.leaseUntil) + "; " : "") +
                "`qxr jobs release " + serial + "` frees it at once); not written";
            break;
        case JobState::Done:
            lookup.message = "its job was done on bench " + job.bench + " at " +
                             clockAt(job.ended) + "; not written again";
            break;
        case JobState::Cancelled:
            lookup.message = "its job was cancelled at " + clockAt(job.ended) + "; not written";
            break;
        // A newest job that is waiting or failed, yet was not handed to this bench, is told to the
        // technician as taken by another bench; plugging the radio in again asks once more.
        case JobState::Waiting:
        case JobState::Failed:
            lookup.message =
                "its job was taken by another bench a moment ago; not written: plug it in again";
            break;
    }
    return lookup;
}

}  // namespace

ArchiveBenchJobs::ArchiveBenchJobs(Recorder& archive, std::string bench,
                                   std::chrono::milliseconds lease,
                                   std::chrono::milliseconds renewEvery)
    : archive_(archive),
      bench_(bench.empty() ? benchName() : std::move(bench)),
      lease_(lease),
      renewEvery_(renewEvery),
      timer_(cmcTask::create()) {
    // The timer calls the static tick with this object as its self pointer; it starts running only
    // on the first take that holds a job.
    timer_->setCallback(&ArchiveBenchJobs::tick, this);
}

ArchiveBenchJobs::~ArchiveBenchJobs() {
    // The leases it holds run out: whatever it did not end waits again then.
    timer_->detach();
}

std::size_t ArchiveBenchJobs::renewing() const {
    std::size_t n = 0;
    for (const auto& [id, held] : held_)
        n += held.renewing;
    return n;
}

void ArchiveBenchJobs::tick(void* self, cmcTask*) {
    static_cast<ArchiveBenchJobs*>(self)->renew();
}

void ArchiveBenchJobs::renew() {
    // No renewal waits longer than the renewal interval or Recorder::kAskWait, whichever is
    // smaller.
    const auto wait = std::min<std::chrono::milliseconds>(renewEvery_, Recorder::kAskWait);
    for (auto& [id, held] : held_) {
        // At most one renewal per job is in flight: a job whose earlier renewal is still pending
        // is skipped on this tick, and so is one that is no longer renewed.
        if (!held.renewing || held.renewal.pending()) continue;
        held.renewal = archive_.ask<ArchiveTime>(
            [id = id, bench = bench_, lease = lease_](Store& store) {
                return store.renewLease(id, bench, lease);
            },
            [this, id = id](Archived<ArchiveTime> renewed) {
                // Released, or taken over: no longer this bench's to renew.
                // Away: the next tick tries again.
                const ArchiveFailure f = renewed.status.failure;
                // Only Refused or NotFound stop a job's renewal. Any other failure leaves renewing
                // set, and the job stays in held_ until it is ended.
                if (f == ArchiveFailure::Refused || f == ArchiveFailure::NotFound)
                    if (const auto it = held_.find(id); it != held_.end())
                        it->second.renewing = false;
            },
            wait);
    }
}

void ArchiveBenchJobs::take(const std::string& serial, Answer answer) {
    // Finished calls are pruned here, so calls_ holds only questions still pending plus the new
    // one.
    std::erase_if(calls_, [](const ArchiveCall& c) { return !c.pending(); });
    calls_.push_back(archive_.takeJob(
        serial, bench_, lease_, [this, serial, answer](Archived<TakeAnswer> found) {
            BenchLookup lookup;
            // Any failure other than Damaged or NotFound is treated as the archive being out of
            // reach (Away). Damaged and NotFound fall through and give None with the archive's
            // message.
            if (!found && found.status.failure != ArchiveFailure::Damaged &&
                found.status.failure != ArchiveFailure::NotFound) {
                lookup.kind = BenchLookup::Kind::Away;
                lookup.message = "the archive cannot be reached (" + found.status.message +
                                 "); no job of the archive is taken until it is back; not written";
                return answer(std::move(lookup));
            }
            if (!found) {
                lookup.message = joinedMessage(
                    "its job cannot be carried out: " + found.status.message, "not written");
                return answer(std::move(lookup));
            }
            if (!found.value.taken) {
                // The archive did not hand out the job, but its newest job is one this bench
                // already holds: the same radio is on another port here.
                if (found.value.newest && held_.count(found.value.newest->id)) {
                    lookup.message =
                        "its job is being written on another port of this bench; "
                        "not written";
                    return answer(std::move(lookup));
                }
                return answer(withoutJob(serial, found.value.newest));
            }
            const Job& job = found.value.taken->job;
            // A new hold starts renewing with no renewal pending; a new interval is set only if
            // the timer is idle and a TimerHost is installed.
            held_[job.id] = Held{job.attempt, true, {}};
            if (timer_->idle() && TimerHost::installed())
                timer_->setInterval(std::int32_t(renewEvery_.count()));
            lookup.unfinished = leftUnfinished(job);
            std::vector<FleetProblem> problems;
            FleetTable table = parseFleetTable(job.tableText, problems);
            // The job's stored table text must parse without problems into exactly one row.
            // Otherwise the lookup carries the job id with kind None, so the bench can end it.
            if (!problems.empty() || table.rows.size() != 1) {
                lookup.message = joinedMessage(
                    "its job (line " + std::to_string(job.line) + " of " + job.templateName +
                        "'s table) cannot be carried out: " +
                        (problems.empty() ? std::string("its row is no row of a fleet table")
                                          : problems.front().text(table)),
                    "not written");
                // Ended failed at once by the bench, so that it waits again.
                lookup.jobId = job.id;
                lookup.kind = BenchLookup::Kind::None;
                return answer(std::move(lookup));
            }
            lookup.kind = BenchLookup::Kind::Work;
            lookup.jobId = job.id;
            lookup.work.templateMemory = std::move(found.value.taken->templateImage);
            lookup.work.templateName = job.templateName;
            lookup.work.table = std::make_shared<const FleetTable>(std::move(table));
            lookup.work.row = 0;
            lookup.work.line = job.line;
            // Queuing wrote each row's running count into its values.
            lookup.work.counter = 1;
            answer(std::move(lookup));
        }));
}

void ArchiveBenchJobs::end(const std::string& jobId, bool done, int code,
                           const std::string& message) {
    const auto it = held_.find(jobId);
    // A job that is not held is ended with attempt 0.
    JobEnd e{jobId, done, code, message, bench_, {}, it != held_.end() ? it->second.attempt : 0};
    stampHere(e);
    if (it != held_.end()) held_.erase(it);
    // An interval of -1 stops renewing once no job is held.
    if (held_.empty()) timer_->setInterval(-1);
    // Kept in the spool while the archive cannot be told.
    archive_.endJob(e);
}

void BenchJobsInTurn::take(const std::string& serial, Answer answer) {
    // Work from the first source is recorded by id so that end can route it back; any other answer
    // falls through to the second source.
    first_.take(serial, [this, serial, answer](BenchLookup lookup) {
        if (lookup.kind == BenchLookup::Kind::Work) {
            fromFirst_.insert(lookup.jobId);
            return answer(std::move(lookup));
        }
        // Only the first source's message is kept. Work or Away from the second source goes on
        // unchanged.
        then_.take(serial, [first = std::move(lookup.message), answer](BenchLookup then) mutable {
            // Neither has a job: both say why, and once that it was not written.
            if (then.kind == BenchLookup::Kind::None) {
                // For example, "no row for serial 7 in the table; not written" and "no job for
                // serial 7 in the archive; not written" become "no row for serial 7 in the table;
                // no job for serial 7 in the archive; not written".
                if (const std::string tail = "; not written"; first.ends_with(tail))
                    first.resize(first.size() - tail.size());
                then.message = first + "; " + then.message;
            }
            answer(std::move(then));
        });
    });
}

void BenchJobsInTurn::end(const std::string& jobId, bool done, int code,
                          const std::string& message) {
    // erase returns 1 only for an id taken from the first source; every other id goes to the
    // second.
    if (fromFirst_.erase(jobId))
        first_.end(jobId, done, code, message);
    else
        then_.end(jobId, done, code, message);
}

namespace {

// A bench given no table and no archive: every radio is shown as without a
// job.
class NoBenchJobs : public BenchJobs {
public:
    void take(const std::string& serial, Answer answer) override {
        BenchLookup lookup;
        lookup.message = "no job for serial " + serial + "; not written";
        answer(std::move(lookup));
    }
    void end(const std::string&, bool, int, const std::string&) override {}
};

}  // namespace

BenchJobSources::BenchJobSources(std::unique_ptr<TableBenchJobs> table, Recorder* archive)
    : table_(std::move(table)) {
    // The archive source exists only when a Recorder is given, and with a table the two are asked
    // in turn, the table first.
    if (archive) queued_ = std::make_unique<ArchiveBenchJobs>(*archive);
    if (table_ && queued_) {
        inTurn_ = std::make_unique<BenchJobsInTurn>(*table_, *queued_);
        jobs_ = inTurn_.get();
    } else if (table_) {
        jobs_ = table_.get();
    } else if (queued_) {
        jobs_ = queued_.get();
    } else {
        none_ = std::make_unique<NoBenchJobs>();
        jobs_ = none_.get();
    }
}

BenchJobSources::~BenchJobSources() = default;

}  // namespace qx
