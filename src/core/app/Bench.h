#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Fleet.h"
#include "app/FleetTable.h"
#include "archive/Recorder.h"

namespace qx {

class cmcGTex;
class Settings;
class Shell;
class DeviceWatcher;
class Recorder;

// What a bench's source of work answers for a serial number.
struct BenchLookup {
    enum class Kind {
        Work,  // `work` is now taken by this bench until it is ended
        None,  // no work for the radio; `message` says why
        Away,  // the source cannot tell now; `message` says why and what to do
    };
    Kind kind = Kind::None;
    std::string jobId;
    FleetWork work;
    std::string message;
};

// Where a bench finds the work for each radio plugged in, and tells its end.
// A job taken is carried out once: it is ended as done or failed, never
// taken again by this bench while it runs.
class BenchJobs {
public:
    using Answer = std::function<void(BenchLookup)>;
    virtual ~BenchJobs() = default;
    // Answers now or later (the archive's answer comes through the loop),
    // once, and never after the source is gone.
    virtual void take(const std::string& serial, Answer answer) = 0;
    virtual void end(const std::string& jobId, bool done, int code, const std::string& message) = 0;
};

// The jobs of a fleet table and its template, one a row keyed by a serial
// number. A "*" row is no job on a bench: a radio plugged in by mistake must
// never be overwritten. A job that failed may be taken again (the radio
// plugged in again); one done may not.
class TableBenchJobs : public BenchJobs {
public:
    TableBenchJobs(std::string templatePath, FleetTable table);
    void take(const std::string& serial, Answer answer) override;
    BenchLookup take(const std::string& serial);
    void end(const std::string& jobId, bool done, int code, const std::string& message) override;

private:
    std::string template_;
    std::shared_ptr<const FleetTable> table_;
    std::set<std::string> taken_, done_;
};

// The jobs queued in the archive by serial number: each taken by exactly one
// bench of all those sharing the archive, however many see the radio. While
// the archive cannot be reached (or does not answer in time) no job of it is
// taken (Away); a job's end that cannot be told then waits in the spool.
class ArchiveBenchJobs : public BenchJobs {
public:
    explicit ArchiveBenchJobs(Recorder& archive, std::string bench = {});
    ~ArchiveBenchJobs() override;
    void take(const std::string& serial, Answer answer) override;
    void end(const std::string& jobId, bool done, int code, const std::string& message) override;

private:
    Recorder& archive_;
    std::string bench_;
    // The questions under way: their answers go with this source.
    std::vector<ArchiveCall> calls_;
};

// The bench's own table first, then the archive's jobs: a job of the table
// goes on while the archive is away.
class BenchJobsInTurn : public BenchJobs {
public:
    BenchJobsInTurn(BenchJobs& first, BenchJobs& then) : first_(first), then_(then) {}
    void take(const std::string& serial, Answer answer) override;
    void end(const std::string& jobId, bool done, int code, const std::string& message) override;

private:
    BenchJobs& first_;
    BenchJobs& then_;
    std::set<std::string> fromFirst_;
};

// The jobs a bench takes, as every front end composes them: its own table's
// first (when it has one), then those queued in the archive (when there is
// one); with neither, no radio has a job.
class BenchJobSources {
public:
    BenchJobSources(std::unique_ptr<TableBenchJobs> table, Recorder* archive);
    ~BenchJobSources();
    BenchJobs& jobs() { return *jobs_; }

private:
    std::unique_ptr<TableBenchJobs> table_;
    std::unique_ptr<ArchiveBenchJobs> queued_;
    std::unique_ptr<BenchJobs> inTurn_, none_;
    BenchJobs* jobs_;
};

// What a bench tells of its table before it starts: each "*" row, which is
// no job on a bench, by its line.
std::vector<std::string> benchTableNotes(const FleetTable& table);

// How a radio on the bench stands, beyond the fleet's phases.
enum class BenchOutcome {
    Working,
    Done,        // written and verified: unplug it
    DoneBefore,  // its job was done earlier in this run: not written again
    NoJob,       // no work for it: never written
    Failed,      // see the radio's state, code and message
};
const char* benchOutcomeName(BenchOutcome outcome);

// One radio plugged into the bench: a line from its appearance on.
struct BenchRadio {
    FleetRadio radio;  // its port is the device as it appeared
    BenchOutcome outcome = BenchOutcome::Working;
    std::string jobId;
    bool plugged = true;
    // From the device's appearance to its write starting; < 0 until then.
    double secondsToWrite = -1;
};

// What the technician is to do with a radio now, in a few words.
std::string benchAdvice(const BenchRadio& radio);

// A bench: radios plugged into any cable, each carried through the fleet's
// sequence for one radio (identity, its job, backup, the write through the
// gate of every write, verification) as soon as its device appears in a
// watched folder, independently of the others.
class Bench {
public:
    // `options` as the fleet takes them; every radio is backed up and
    // verified whatever they say.
    Bench(cmcGTex& texts, Shell& shell, Settings& settings, BenchJobs& jobs, FleetOptions options,
          std::vector<std::string> folders, std::int32_t intervalMs = 100);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Starts watching; false, with the reason, when no folder can be watched.
    bool start(std::string* error = nullptr);
    // No radio is taken on from now on; those being written stop at their
    // next safe point.
    void stop();
    // Whether a radio is still being worked on.
    bool busy() const;

    // Every radio since the start, in the order they appeared.
    const std::vector<BenchRadio>& radios();
    // Called at every change of a radio's phase or outcome, and when it is
    // unplugged, with its index.
    std::function<void(int)> onChange;

    // The run's report for the archive: what became of each radio.
    void recordRun();

private:
    struct Line;
    void appeared(const std::string& device);
    void gone(const std::string& device);
    void decide(std::size_t index, const FleetRadio& radio, FleetRadioJob::Decided decided);
    void changed(std::size_t index);
    // Drops the clone jobs of radios unplugged and ended.
    void sweep();

    cmcGTex& texts_;
    Shell& shell_;
    Settings& settings_;
    BenchJobs& jobs_;
    FleetOptions options_;
    std::unique_ptr<DeviceWatcher> watcher_;
    std::vector<std::unique_ptr<Line>> lines_;
    std::vector<BenchRadio> radios_;
    std::set<std::string> done_;  // serials whose job was done in this run
    std::string runId_;
    bool stopped_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qx
