// The bench's way into its archive: whatever the archive does, the loop that
// drives the radios goes on; what the archive does not take in time waits in
// the spool for that archive and goes there once.
#include "archive/Recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>

#include "archive/ArchiveLocation.h"
#include "archive/Spool.h"
#include "archive/SqlStore.h"
#include "comm/EventLoop.h"
#include "comm/Task.h"
#include "support/ArchiveRecords.h"
#include "support/LoopGap.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const auto* const kRecorderServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment);

// A record made now, of the image of `seed`.
Version madeVersion(const std::string& serial, VersionKind kind, unsigned seed) {
    Version v = test::seededVersion(serial, kind, seed, 0);
    v.time = archiveNow();
    return v;
}

using test::LoopGap;

std::vector<std::string> keptIds(Store& store, const std::string& radio) {
    std::vector<std::string> ids;
    for (const HistoryEntry& e : store.history(radio).value)
        ids.push_back(e.id);
    return ids;
}

enum class Kept { Sqlite, Postgres };

class RecorderTest : public ::testing::TestWithParam<Kept> {
protected:
    void SetUp() override {
        if (GetParam() == Kept::Sqlite) {
            location_ = ArchiveLocation::sqliteFile(dir_.file("shop/archive.sqlite"));
        } else {
            QX_NEED_POSTGRES(server_);
            location_ = ArchiveLocation::parse(server_->newDatabase());
        }
        auto opened = openStore(location_, OpenFor::Setup);
        ASSERT_TRUE(opened) << opened.status.message;
        store_ = std::move(opened.value);
    }

    // The archive gone away (the file's folder a file, the server stopped),
    // and back.
    void away() {
        if (server_) {
            ASSERT_TRUE(server_->pause());
        } else {
            std::filesystem::rename(dir_.file("shop"), dir_.file("shop.away"));
            test::writeFile(dir_.file("shop"), "not a folder");
        }
    }
    void back() {
        if (server_) {
            ASSERT_TRUE(server_->resume());
            auto opened = openStore(location_);
            ASSERT_TRUE(opened) << opened.status.message;
            store_ = std::move(opened.value);
        } else {
            std::filesystem::remove(dir_.file("shop"));
            std::filesystem::rename(dir_.file("shop.away"), dir_.file("shop"));
        }
    }

    test::TempDir dir_;
    test::PostgresServer* server_ = nullptr;
    ArchiveLocation location_;
    std::unique_ptr<Store> store_;
    EventLoop loop_;
    TimerHostScope host_{loop_};
    // A loop that ticks as a bench's does, so that a wait for a condition
    // looks at it often.
    LoopGap ticking_;
};

// While the archive is away each record goes into the spool, the user told
// so; back, the spool goes first, each record once, in the order made, and
// nothing of it goes to another archive the bench records into meanwhile;
// a version's number is told once it is there.
TEST_P(RecorderTest, RecordsMadeWhileTheArchiveIsAwayGoThereOnceInOrder) {
    const std::string spoolPath = dir_.file("spool.sqlite");
    const Version a = madeVersion("12340100482", VersionKind::Backup, 1);
    const Version b = madeVersion("12340100482", VersionKind::Written, 2);
    away();
    {
        Recorder recorder(location_, spoolPath);
        std::vector<std::string> told;
        recorder.notice = [&told](const std::string& text) { told.push_back(text); };
        for (const Version* v : {&a, &b, &a})
            recorder.record(*v);
        ASSERT_TRUE(loop_.runUntil([&] { return recorder.outstanding() == 0; }, 30000));
        ASSERT_EQ(told.size(), 3u);
        EXPECT_NE(told[0].find("kept in the spool"), std::string::npos) << told[0];
        EXPECT_EQ(recorder.pending().value, 2) << "a record is kept once";
    }

    // Another archive meanwhile: it takes its own record and none of these.
    const ArchiveLocation other = ArchiveLocation::sqliteFile(dir_.file("other.sqlite"));
    {
        Recorder elsewhere(other, spoolPath);
        elsewhere.waitLonger(60s);
        elsewhere.record(madeVersion("56780000017", VersionKind::Read, 9));
        EXPECT_EQ(elsewhere.finish(), 0);
    }
    auto otherStore = openStore(other, OpenFor::Reading);
    ASSERT_TRUE(otherStore) << otherStore.status.message;
    EXPECT_TRUE(keptIds(*otherStore.value, "12340100482").empty())
        << "records meant for one archive never go into another";

    back();
    const Version c = madeVersion("12340100482", VersionKind::Verified, 3);
    {
        Recorder recorder(location_, spoolPath);
        recorder.waitLonger(60s);
        RecordOutcome told;
        ArchiveCall call = recorder.record(c, [&told](const RecordOutcome& out) { told = out; });
        EXPECT_EQ(recorder.finish(), 0);
        EXPECT_EQ(told.kept, RecordOutcome::Kept::Stored);
        EXPECT_EQ(told.number, 3) << "numbered after the spooled two, which went first";
    }
    EXPECT_EQ(keptIds(*store_, "12340100482"), (std::vector{a.id, b.id, c.id}));
    EXPECT_EQ(Spool(spoolPath, location_).pending().value, 0);
}

// A lock, then: another bench's is refused by name; an archive away lets the
// write go on at once without one.
TEST_P(RecorderTest, AWriteIsHeldByTheArchiveOrGoesOnWithoutIt) {
    Archived<RadioLock> theirs = store_->lockRadio("12340100482", "bench-south");
    ASSERT_TRUE(theirs) << theirs.status.message;
    Version known = madeVersion("12340100482", VersionKind::Read, 4);
    ASSERT_TRUE(store_->record(known));

    Recorder recorder(location_, dir_.file("spool.sqlite"));
    recorder.waitLonger(60s);
    const auto hold = [&](const std::string& serial) {
        std::optional<Archived<WriteHold>> answer;
        ArchiveCall call = recorder.holdForWrite(
            serial, [&answer](Archived<WriteHold> got) { answer = std::move(got); });
        EXPECT_TRUE(loop_.runUntil([&] { return answer.has_value(); }, 60000));
        return std::move(answer).value_or(Archived<WriteHold>{});
    };
    const Archived<WriteHold> refused = hold("12340100482");
    EXPECT_EQ(refused.status.failure, ArchiveFailure::Held);
    EXPECT_EQ(refused.status.holder, "bench-south");

    theirs.value.release();
    Archived<WriteHold> mine = hold("12340100482");
    ASSERT_TRUE(mine) << mine.status.message;
    EXPECT_TRUE(mine.value.lock.held());
    EXPECT_EQ(mine.value.newestVersion, known.id);
    EXPECT_EQ(store_->lockRadio("12340100482", "bench-south").status.failure, ArchiveFailure::Held);
    mine.value.lock.release();
    // Released on the archive's thread: free once that has run.
    ASSERT_TRUE(loop_.runUntil(
        [&] { return bool(store_->lockRadio("12340100482", "bench-south")); }, 10000));

    test::writeFile(dir_.file("a-file"), "");
    Recorder nowhere(ArchiveLocation::sqliteFile(dir_.file("a-file") + "/archive.sqlite"),
                     dir_.file("spool2.sqlite"));
    std::optional<Archived<WriteHold>> answer;
    const Clock::time_point asked = Clock::now();
    ArchiveCall call = nowhere.holdForWrite(
        "12340100482", [&answer](Archived<WriteHold> got) { answer = std::move(got); });
    ASSERT_TRUE(loop_.runUntil([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(answer->status.failure, ArchiveFailure::Unreachable);
    EXPECT_FALSE(answer->value.lock.held());
    EXPECT_LT(Clock::now() - asked, Recorder::kHoldWait);
}

INSTANTIATE_TEST_SUITE_P(Stores, RecorderTest, ::testing::Values(Kept::Sqlite, Kept::Postgres),
                         [](const auto& info) {
                             return info.param == Kept::Sqlite ? "Sqlite" : "Postgres";
                         });

// A server frozen while a bench asks for a radio's job: the bench is told
// at its deadline that the archive is away and writes nothing; the job the
// server hands out once it answers again waits on no bench, it is ended
// failed with why, for the shop to queue again.
TEST(Recorder, AJobTakenAfterTheBenchStoppedWaitingWaitsOnNoBench) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    test::TempDir dir;
    EventLoop loop;
    TimerHostScope host(loop);
    LoopGap ticking;
    const ArchiveLocation location = ArchiveLocation::parse(server->newDatabase());
    auto store = openStore(location, OpenFor::Setup);
    ASSERT_TRUE(store) << store.status.message;
    Job job;
    job.id = newRecordId();
    job.serial = "12340100482";
    job.tableText = "serial\n12340100482";
    ASSERT_EQ(store.value->addJobs(std::vector<std::uint8_t>(64, 0xFF), {job}).value, 1);

    Recorder recorder(location, dir.file("spool.sqlite"));
    recorder.takeWait = 300ms;
    // Opened first, as a bench's archive is by its first record.
    std::optional<Archived<int>> counted;
    ArchiveCall count = recorder.ask<int>([](Store& s) { return s.versionCount("12340100482"); },
                                          [&](Archived<int> n) { counted = n; });
    ASSERT_TRUE(loop.runUntil([&] { return counted.has_value(); }, 30000));
    ASSERT_TRUE(server->freeze());
    std::optional<Archived<TakeAnswer>> taken;
    ArchiveCall take = recorder.takeJob("12340100482", "bench-north", kJobLease,
                                        [&](Archived<TakeAnswer> got) { taken = std::move(got); });
    ASSERT_TRUE(loop.runUntil([&] { return taken.has_value(); }, 10000));
    EXPECT_EQ(taken->status.failure, ArchiveFailure::Unreachable);
    ASSERT_TRUE(server->thaw());
    EXPECT_EQ(recorder.finish(), 0);
    const auto failed = store.value->jobs(JobState::Failed);
    ASSERT_TRUE(failed) << failed.status.message;
    ASSERT_EQ(failed.value.size(), 1u);
    EXPECT_NE(failed.value[0].resultMessage.find("stopped waiting"), std::string::npos)
        << failed.value[0].resultMessage;
}

// An archive file another connection holds for writing, as another program
// would: a record waits there, on the archive's thread, until it is let go.
class HeldFile : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = openStore(location, OpenFor::Setup);
        ASSERT_TRUE(opened) << opened.status.message;
        other = std::move(opened.value);
        connection().beginWrite();
    }
    void TearDown() override {
        if (other) letGo();
    }
    SqlConnection& connection() { return dynamic_cast<SqlStore&>(*other).connection(); }
    void letGo() { connection().script("ROLLBACK"); }

    test::TempDir dir;
    EventLoop loop;
    TimerHostScope host{loop};
    const ArchiveLocation location = ArchiveLocation::sqliteFile(dir.file("archive.sqlite"));
    std::unique_ptr<Store> other;
};

// The loop ticks on while the record waits, the record goes to the spool in
// time, and is stored once when the file is free again.
TEST_F(HeldFile, AnArchiveThatMakesARecordWaitNeverHoldsUpTheLoop) {
    Recorder recorder(location, dir.file("spool.sqlite"));
    std::vector<std::string> told;
    recorder.notice = [&told](const std::string& text) { told.push_back(text); };
    const Version v = madeVersion("12340100482", VersionKind::Read, 5);
    LoopGap gap;
    const Clock::time_point asked = Clock::now();
    recorder.record(v);
    ASSERT_TRUE(loop.runUntil([&] { return !told.empty(); }, 10000));
    EXPECT_LT(Clock::now() - asked, 1s);
    EXPECT_NE(told[0].find("kept in the spool"), std::string::npos) << told[0];
    loop.runUntil(nullptr, 300);
    EXPECT_LT(gap.longest(), 100ms);

    letGo();
    EXPECT_EQ(recorder.finish(), 0) << "sent when the file was free";
    EXPECT_EQ(keptIds(*other, "12340100482"), std::vector{v.id});
    other.reset();
}

// Ctrl+C at a command's end: the wait for the archive ends at once, what it
// did not take stays in the spool.
TEST_F(HeldFile, AnInterruptedFinishLeavesTheRestInTheSpool) {
    Recorder recorder(location, dir.file("spool.sqlite"));
    recorder.record(madeVersion("12340100482", VersionKind::Read, 6));
    const Clock::time_point asked = Clock::now();
    EXPECT_EQ(recorder.finish([] { return true; }), 1);
    EXPECT_LT(Clock::now() - asked, 200ms);
}

}  // namespace
}  // namespace qx
