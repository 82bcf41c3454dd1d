#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Fleet.h"
#include "app/FleetTable.h"
#include "archive/Recorder.h"
#include "comm/Task.h"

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
    // The radio was most likely left partly written by an attempt that did
    // not end done: its job is held by another bench (a radio in front of
    // this bench whose job another bench holds was left half-way there), or
    // its job's last attempt failed while writing. With Work the radio is
    // written again; with None it waits until the job is free.
    bool unfinished = false;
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
// bench of all those sharing the archive, however many see the radio, for a
// lease this source renews every `renewEvery` until it ends the job; gone
// without ending it (the bench killed mid-write), the lease runs out and
// the job waits again. While the archive cannot be reached (or does not
// answer in time) no job of it is taken (Away); a job's end that cannot be
// told then waits in the spool.
class ArchiveBenchJobs : public BenchJobs {
public:
    explicit ArchiveBenchJobs(Recorder& archive, std::string bench = {},
                              std::chrono::milliseconds lease = kJobLease,
                              std::chrono::milliseconds renewEvery = kJobLeaseRenewal);
    ~ArchiveBenchJobs() override;
    void take(const std::string& serial, Answer answer) override;
    void end(const std::string& jobId, bool done, int code, const std::string& message) override;

    // The jobs taken and not ended, and of them those whose leases are
    // still renewed (a released one is not); for tests.
    std::size_t held() const { return held_.size(); }
    std::size_t renewing() const;

private:
    struct Held {
        int attempt = 0;
        bool renewing = true;
        ArchiveCall renewal;
    };
    void renew();
    static void tick(void* self, cmcTask*);

    Recorder& archive_;
    std::string bench_;
    std::chrono::milliseconds lease_, renewEvery_;
    // The questions under way: their answers go with this source.
    std::vector<ArchiveCall> calls_;
    std::map<std::string, Held> held_;  // by job id
    TaskPtr timer_;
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
