// Benches sharing one archive's jobs: a bench that goes away mid-write
// leaves its job to another once its lease runs out or it is released, and
// the bench in front of the radio meanwhile tells the technician who holds
// it and that the radio was left half-way.
#include "app/BenchJobs.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "archive/ArchiveLocation.h"
#include "archive/Recorder.h"
#include "comm/EventLoop.h"
#include "comm/TimerHost.h"
#include "support/ArchiveRecords.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace qx {
namespace {

using namespace std::chrono_literals;

class BenchJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = openStore(location_, OpenFor::Setup);
        ASSERT_TRUE(opened) << opened.status.message;
        store_ = std::move(opened.value);
        Job job;
        job.id = newRecordId();
        job.serial = kRadio;
        job.templateName = "depot.dat";
        job.tableText = std::string("serial,mch_text@0\n") + kRadio + ",NORTH";
        job.line = 2;
        ASSERT_EQ(store_->addJobs(test::seededImage(5), {job}).value, 1);
        jobId_ = job.id;
    }

    // A bench of its own name with a recorder of its own, as on another
    // host; a short lease renewed often.
    struct Bench {
        Bench(const ArchiveLocation& location, const std::string& spool, const std::string& name)
            : recorder(location, spool), jobs(recorder, name, 400ms, 50ms) {
            recorder.waitLonger(10s);
        }
        Recorder recorder;
        ArchiveBenchJobs jobs;
    };
    std::unique_ptr<Bench> bench(const std::string& name) {
        return std::make_unique<Bench>(location_, dir_.file(name + "-spool.sqlite"), name);
    }

    BenchLookup take(Bench& b) {
        std::optional<BenchLookup> got;
        b.jobs.take(kRadio, [&](BenchLookup lookup) { got = std::move(lookup); });
        EXPECT_TRUE(loop_.runUntil([&] { return got.has_value(); }, 30000));
        return got.value_or(BenchLookup{});
    }
    Job stored() { return store_->jobsOf(kRadio).value.at(0); }

    static constexpr const char* kRadio = "12340100483";
    test::TempDir dir_;
    ArchiveLocation location_ = ArchiveLocation::sqliteFile(dir_.file("archive.sqlite"));
    std::unique_ptr<Store> store_;
    std::string jobId_;
    EventLoop loop_;
    TimerHostScope host_{loop_};
};

TEST_F(BenchJobsTest, ABenchGoneMidWriteLeavesItsJobToAnotherOnceItsLeaseRunsOut) {
    auto a = bench("bench-A");
    const BenchLookup first = take(*a);
    ASSERT_EQ(first.kind, BenchLookup::Kind::Work) << first.message;
    EXPECT_EQ(first.jobId, jobId_);
    EXPECT_FALSE(first.unfinished);
    // While A works its lease is renewed past the first one.
    const ArchiveTime firstLease = *stored().leaseUntil;
    ASSERT_TRUE(loop_.runUntil([&] { return *stored().leaseUntil > firstLease + 200ms; }, 30000));

    auto b = bench("bench-B");
    const BenchLookup refused = take(*b);
    EXPECT_EQ(refused.kind, BenchLookup::Kind::None);
    EXPECT_TRUE(refused.unfinished);
    EXPECT_NE(refused.message.find("taken by bench bench-A at "), std::string::npos)
        << refused.message;
    EXPECT_NE(refused.message.find("its lease runs out at "), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find(std::string("`qxr jobs release ") + kRadio + "` frees it"),
              std::string::npos)
        << refused.message;

    // A is killed mid-write: nobody renews its lease, and B, asked again
    // after it ran out, writes the radio A left half-way.
    a.reset();
    const ArchiveTime until = *stored().leaseUntil;
    ASSERT_TRUE(test::waitFor([&] { return archiveNow() > until; }));
    const BenchLookup again = take(*b);
    ASSERT_EQ(again.kind, BenchLookup::Kind::Work) << again.message;
    EXPECT_TRUE(again.unfinished);
    EXPECT_EQ(stored().bench, "bench-B");
    EXPECT_EQ(stored().attempt, 2);
}

TEST_F(BenchJobsTest, AReleasedJobIsRenewedNoMoreAndGoesToTheNextBench) {
    auto a = bench("bench-A");
    ASSERT_EQ(take(*a).kind, BenchLookup::Kind::Work);
    EXPECT_EQ(a->jobs.renewing(), 1u);
    ASSERT_EQ(store_->releaseJobs(kRadio, "bench A was unplugged").value, 1);
    ASSERT_TRUE(loop_.runUntil([&] { return a->jobs.renewing() == 0; }, 30000));
    EXPECT_EQ(a->jobs.held(), 1u);  // still A's to end, as A sees it

    auto b = bench("bench-B");
    const BenchLookup taken = take(*b);
    ASSERT_EQ(taken.kind, BenchLookup::Kind::Work) << taken.message;
    EXPECT_TRUE(taken.unfinished);
    // A's failure told late changes nothing; B's end is the job's.
    a->jobs.end(jobId_, false, 10, "cable dropped");
    b->jobs.end(jobId_, false, 12, "not confirmed");
    EXPECT_EQ(b->jobs.held(), 0u);
    a->recorder.finish();
    b->recorder.finish();
    const Job job = stored();
    EXPECT_TRUE(job.lastFailed());
    EXPECT_EQ(job.resultMessage, "not confirmed");
    ASSERT_EQ(job.attempts.size(), 2u);
    EXPECT_EQ(job.attempts[0].resultMessage, "cable dropped");
}

}  // namespace
}  // namespace qx
