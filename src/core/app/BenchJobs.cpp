#include "app/BenchJobs.h"

#include "app/ArchiveRecords.h"
#include "archive/Recorder.h"

namespace qx {

TableBenchJobs::TableBenchJobs(std::string templatePath, FleetTable table)
    : template_(std::move(templatePath)),
      table_(std::make_shared<const FleetTable>(std::move(table))) {}

BenchLookup TableBenchJobs::take(const std::string& serial) {
    BenchLookup lookup;
    const FleetRow* row = table_->rowFor(serial);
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
    lookup.work.row = std::size_t(row - table_->rows.data());
    lookup.work.counter = int(lookup.work.row) + 1;
    return lookup;
}

void TableBenchJobs::end(const std::string& jobId, bool done, int, const std::string&) {
    taken_.erase(jobId);
    if (done) done_.insert(jobId);
}

void TableBenchJobs::take(const std::string& serial, Answer answer) {
    answer(take(serial));
}

ArchiveBenchJobs::ArchiveBenchJobs(Recorder& archive, std::string bench)
    : archive_(archive), bench_(bench.empty() ? benchName() : std::move(bench)) {}

ArchiveBenchJobs::~ArchiveBenchJobs() = default;

void ArchiveBenchJobs::take(const std::string& serial, Answer answer) {
    std::erase_if(calls_, [](const ArchiveCall& c) { return !c.pending(); });
    calls_.push_back(
        archive_.takeJob(serial, bench_, [serial, answer](Archived<std::optional<TakenJob>> taken) {
            BenchLookup lookup;
            if (!taken && taken.status.failure != ArchiveFailure::Damaged &&
                taken.status.failure != ArchiveFailure::NotFound) {
                lookup.kind = BenchLookup::Kind::Away;
                lookup.message = "the archive cannot be reached (" + taken.status.message +
                                 "); no job of the archive is taken until it is back; not written";
                return answer(std::move(lookup));
            }
            if (!taken) {
                lookup.message =
                    "its job cannot be carried out: " + taken.status.message + "; not written";
                return answer(std::move(lookup));
            }
            if (!taken.value) {
                lookup.message = "no job for serial " + serial + " in the archive; not written";
                return answer(std::move(lookup));
            }
            const Job& job = taken.value->job;
            std::vector<FleetProblem> problems;
            FleetTable table = parseFleetTable(job.tableText, problems);
            if (!problems.empty() || table.rows.size() != 1) {
                lookup.message =
                    "its job (line " + std::to_string(job.line) + " of " + job.templateName +
                    "'s table) cannot be carried out: " +
                    (problems.empty() ? std::string("its row is no row of a fleet table")
                                      : problems.front().text(table)) +
                    "; not written";
                // Ended failed at once, so that it waits on no bench.
                lookup.jobId = job.id;
                lookup.kind = BenchLookup::Kind::None;
                return answer(std::move(lookup));
            }
            lookup.kind = BenchLookup::Kind::Work;
            lookup.jobId = job.id;
            lookup.work.templateMemory = std::move(taken.value->templateImage);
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
    JobEnd e{jobId, done, code, message, bench_, {}};
    stampHere(e);
    // Kept in the spool while the archive cannot be told.
    archive_.endJob(e);
}

void BenchJobsInTurn::take(const std::string& serial, Answer answer) {
    first_.take(serial, [this, serial, answer](BenchLookup lookup) {
        if (lookup.kind == BenchLookup::Kind::Work) {
            fromFirst_.insert(lookup.jobId);
            return answer(std::move(lookup));
        }
        then_.take(serial, [first = std::move(lookup.message), answer](BenchLookup then) mutable {
            // Neither has a job: both say why, and once that it was not written.
            if (then.kind == BenchLookup::Kind::None) {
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
