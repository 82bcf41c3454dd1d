/*
 * Runs a bench that writes each radio plugged in, using a FleetRadioJob per device that the
 * DeviceWatcher reports. lines_ and radios_ grow together and share indices. Lines are never
 * erased, only their jobs released, so the index held by each job's callbacks stays valid. A job
 * asks decide for its work, which asks BenchJobs. changed and settled copy the job's state into
 * radios_ and keep done_ and partly_, the serials written or left part-written during this run.
 * recordRun sends the run's report to the archive.
 */
#include "app/Bench.h"

#include <cstdlib>

#include "app/ArchiveRecords.h"
#include "app/FailureAdvice.h"
#include "app/Shell.h"
#include "archive/Recorder.h"
#include "comm/DeviceWatcher.h"
#include "common/EnumNames.h"

namespace qx {

namespace {

// Shared by a NoJob radio left part-written and a Failed one, so both give the same advice.
constexpr const char* kWriteAgain = "partly written: write again";

}  // namespace

// Only "*" rows get a note, each citing the row's line in the table.
std::vector<std::string> benchTableNotes(const FleetTable& table) {
    std::vector<std::string> notes;
    for (const FleetRow& row : table.rows)
        if (row.key == kAnyRadio)
            notes.push_back("line " + std::to_string(row.line) +
                            ": a \"*\" row is no job on a bench; a radio without a row of its "
                            "own is not written");
    return notes;
}

namespace {

constexpr EnumName<BenchOutcome> kBenchOutcomeNames[] = {
    {BenchOutcome::Working, "working"},        {BenchOutcome::Done, "done"},
    {BenchOutcome::DoneBefore, "done before"}, {BenchOutcome::NoJob, "no job"},
    {BenchOutcome::Failed, "failed"},
};
// Checked at compile time: every BenchOutcome has a name.
static_assert(namesEveryValue(kBenchOutcomeNames));

}  // namespace

const char* benchOutcomeName(BenchOutcome outcome) {
    return nameOf(kBenchOutcomeNames, outcome);
}

std::string benchAdvice(const BenchRadio& r) {
    switch (r.outcome) {
        case BenchOutcome::Working:
            return r.plugged ? fleetPhaseName(r.radio.phase) : "unplugged while working";
        case BenchOutcome::Done:
            return "done, unplug";
        case BenchOutcome::DoneBefore:
            return "done already, not written again; unplug";
        case BenchOutcome::NoJob:
            return r.leftPartly ? kWriteAgain : "no job, unplug";
        case BenchOutcome::Failed:
            break;
    }
    // Failed falls through to here. Part-written wins over everything, then a radio never touched,
    // then the advice for its code, with a general hint when none is known.
    if (r.leftPartly || r.radio.state == FleetState::PartlyWritten) return kWriteAgain;
    if (r.radio.state == FleetState::Untouched) return "not written: the bench stopped";
    const std::string todo = failureAdvice(r.radio.code);
    return "not written: " +
           (todo.empty() ? std::string("put right what the message says, then plug it in again")
                         : todo);
}

bool benchAlarm(const BenchRadio& r) {
    // A NoJob radio left part-written also raises the alarm; a Done one never does.
    return r.outcome == BenchOutcome::Failed || (r.leftPartly && r.outcome != BenchOutcome::Done);
}

RadioDeed benchDeed(const BenchRadio& r, const RadioDeed& done) {
    RadioDeed deed = done;
    // A done radio keeps the job's deed as it is; every other outcome is reported as a Write with
    // the bench's advice.
    if (r.outcome == BenchOutcome::Done) return deed;
    deed.what = "Write";
    // The advice says again that it was not written.
    std::string why = r.radio.message;
    // Example: "port busy; not written" becomes "port busy" before it is joined with the advice. A
    // DoneBefore radio uses the advice alone.
    for (const std::string tail : {"; not written", " Not written."})
        if (why.ends_with(tail)) why.resize(why.size() - tail.size());
    const std::string advice = benchAdvice(r);
    deed.failure =
        why.empty() || r.outcome == BenchOutcome::DoneBefore ? advice : joinedMessage(why, advice);
    return deed;
}

// A device on the bench and the clone job that carries out its radio's work.
struct Bench::Line {
    std::string device;
    // If realpath fails, the device name itself is used as the target.
    std::string target;  // the device the name leads to: two names of one are one radio
    std::chrono::steady_clock::time_point appeared;
    std::unique_ptr<FleetRadioJob> job;
};

Bench::Bench(cmcGTex& texts, Shell& shell, Settings& settings, BenchJobs& jobs,
             FleetOptions options, std::vector<std::string> folders, std::int32_t intervalMs)
    : texts_(texts),
      shell_(shell),
      settings_(settings),
      jobs_(jobs),
      options_(std::move(options)),
      watcher_(std::make_unique<DeviceWatcher>(std::move(folders), intervalMs)),
      runId_(newRecordId()) {
    // Backup, verify and an empty only-list are forced whatever options were passed.
    options_.backup = true;
    options_.verify = true;
    options_.only.clear();
    watcher_->onAppeared = [this](const std::string& device) { appeared(device); };
    watcher_->onGone = [this](const std::string& device) { gone(device); };
}

Bench::~Bench() {
    // The watcher goes first, so no appeared or gone callback can run once the lines are cleared.
    watcher_.reset();
    lines_.clear();
}

bool Bench::start(std::string* error) {
    // Cleared so that appeared acts on devices again after a stop.
    stopped_ = false;
    return watcher_->start(error);
}

void Bench::stop() {
    // Set before the jobs are stopped, so a device appearing meanwhile is ignored.
    stopped_ = true;
    watcher_->stop();
    for (auto& line : lines_)
        if (line->job && !line->job->finished()) line->job->stop();
}

void Bench::cancel() {
    stop();
    // stop first, then the unfinished jobs are also cancelled.
    for (auto& line : lines_)
        if (line->job && !line->job->finished()) line->job->cancel();
}

bool Bench::busy() const {
    // A line swept of its job counts as idle.
    for (const auto& line : lines_)
        if (line->job && !line->job->settled()) return true;
    return false;
}

const std::vector<BenchRadio>& Bench::radios() {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i]->job) radios_[i].radio = lines_[i]->job->radio();
    return radios_;
}

void Bench::appeared(const std::string& device) {
    if (stopped_) return;
    sweep();
    std::string target = device;
    if (char* real = ::realpath(device.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    // A plugged line on the same target means the same radio, so no second job starts. An
    // unplugged line does not block a replug, which gets a new line.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (radios_[i].plugged && lines_[i]->target == target) return;
    // Its index once pushed; it stays valid because lines are never erased.
    const std::size_t index = lines_.size();
    auto line = std::make_unique<Line>();
    line->device = device;
    line->target = target;
    line->appeared = std::chrono::steady_clock::now();
    line->job = std::make_unique<FleetRadioJob>(
        texts_, shell_, settings_, options_, runId_, device,
        [this, index](const FleetRadio& radio, FleetRadioJob::Decided decided) {
            decide(index, radio, std::move(decided));
        });
    line->job->onChange = [this, index] { changed(index); };
    line->job->onSettled = [this, index] { settled(index); };
    BenchRadio radio;
    radio.radio.port = device;
    radios_.push_back(radio);
    lines_.push_back(std::move(line));
    // Both vectors hold the new entry before the job starts, so its first callback finds it at
    // index.
    lines_.back()->job->start();
}

void Bench::gone(const std::string& device) {
    // Newest first, because one device name can have several lines from earlier pluggings; only
    // the plugged one is unplugged.
    for (std::size_t i = lines_.size(); i-- > 0;) {
        if (!radios_[i].plugged || lines_[i]->device != device) continue;
        radios_[i].plugged = false;
        // The radio has gone with its cable; its job ends at once.
        if (lines_[i]->job && !lines_[i]->job->finished()) lines_[i]->job->cancel();
        if (onChange) onChange(int(i));
        break;
    }
    sweep();
}

void Bench::decide(std::size_t index, const FleetRadio& radio, FleetRadioJob::Decided decided) {
    BenchRadio& r = radios_[index];
    FleetDecision decision;
    // A radio without a serial is refused at once, and BenchJobs is not asked.
    if (radio.serial.empty()) {
        r.outcome = BenchOutcome::NoJob;
        decision.message = "the radio tells no serial number; not written";
        return decided(std::move(decision));
    }
    // Set from this run's part-written serials; the lookup's unfinished flag may add to it later.
    r.leftPartly = partly_.count(radio.serial) > 0;
    // Asked even for a radio done in this run: a job queued for it since is
    // carried out.
    // The source may outlive this bench: its answer then goes nowhere.
    jobs_.take(radio.serial, [this, alive = std::weak_ptr<int>(alive_), index,
                              serial = radio.serial, decided](BenchLookup lookup) {
        // alive_'s weak copy expires with the bench, so a late answer is dropped instead of
        // touching freed lines.
        if (alive.expired()) return;
        BenchRadio& r = radios_[index];
        r.leftPartly = r.leftPartly || lookup.unfinished;
        FleetDecision decision;
        // Anything but Work writes nothing. DoneBefore only when the serial was written earlier in
        // this run and not left part-written since; otherwise NoJob with the lookup's message.
        if (lookup.kind != BenchLookup::Kind::Work) {
            // A job taken that cannot be carried out ends failed at once.
            if (!lookup.jobId.empty())
                jobs_.end(lookup.jobId, false, kFleetRowRefused, lookup.message);
            if (done_.count(serial) && !r.leftPartly) {
                r.outcome = BenchOutcome::DoneBefore;
                decision.message = "its job was done earlier in this run; not written again";
            } else {
                r.outcome = BenchOutcome::NoJob;
                decision.message = lookup.message;
            }
            return decided(std::move(decision));
        }
        // Kept so changed can end the job with the radio's result.
        r.jobId = lookup.jobId;
        decision.work = std::move(lookup.work);
        decided(std::move(decision));
    });
}

void Bench::changed(std::size_t index) {
    BenchRadio& r = radios_[index];
    Line& line = *lines_[index];
    r.radio = line.job->radio();
    // Negative until first set: the seconds from the device appearing to the first Writing phase,
    // set once.
    if (r.secondsToWrite < 0 && r.radio.phase == FleetPhase::Writing)
        r.secondsToWrite =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - line.appeared).count();
    // Checking for Working makes this run once: a written radio joins done_ and leaves partly_,
    // and a part-written one joins partly_.
    if (line.job->finished() && r.outcome == BenchOutcome::Working) {
        const bool done = r.radio.state == FleetState::Written;
        r.outcome = done ? BenchOutcome::Done : BenchOutcome::Failed;
        if (done) {
            done_.insert(r.radio.serial);
            partly_.erase(r.radio.serial);
            r.leftPartly = false;
        } else if (r.radio.state == FleetState::PartlyWritten) {
            partly_.insert(r.radio.serial);
            r.leftPartly = true;
        }
        if (!r.jobId.empty()) jobs_.end(r.jobId, done, r.radio.code, r.radio.message);
    }
    if (onChange) onChange(int(index));
}

void Bench::settled(std::size_t index) {
    BenchRadio& r = radios_[index];
    r.radio = lines_[index]->job->radio();
    const RadioDeed deed = benchDeed(r, lines_[index]->job->deed());
    // A notice colour when benchAlarm holds, the default otherwise.
    shell_.messages.add(radioLine(deed), benchAlarm(r) ? StatusColours::notice() : StatusColours{});
    if (onChange) onChange(int(index));
}

void Bench::sweep() {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (!radios_[i].plugged && lines_[i]->job && lines_[i]->job->settled()) {
            radios_[i].radio = lines_[i]->job->radio();
            lines_[i]->job.reset();
        }
}

void Bench::recordRun() {
    // Nothing is recorded without an archive or before any radio appeared.
    if (!options_.archive || radios_.empty()) return;
    std::vector<FleetRadio> report;
    // Through radios(), so live jobs are refreshed first.
    for (const BenchRadio& r : radios())
        report.push_back(r.radio);
    FleetRunRecord run;
    run.id = runId_;
    run.report = fleetReportJson(report);
    stampHere(run);
    options_.archive->recordFleetRun(run, "bench run");
}

}  // namespace qx
