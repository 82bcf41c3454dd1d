#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Fleet.h"
#include "app/FleetTable.h"
#include "archive/Recorder.h"

namespace qx {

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

}  // namespace qx
