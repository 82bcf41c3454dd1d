// The bench's spool: records kept while their archive is away, each for the
// archive it was meant for and sent only there, once; a spool of an earlier
// version carried over; two users of one file at once, and a bench killed
// while it writes.
#include "archive/Spool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "archive/ArchiveLocation.h"
#include "archive/Recorder.h"
#include "archive/SqlStore.h"
#include "archive/SqliteConnection.h"
#include "archive/SqliteStore.h"
#include "support/ArchiveRecords.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using namespace std::chrono_literals;

const auto* const kSpoolTestServer =
    ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment);

using test::minuteAt;

Version spooledVersion(const std::string& serial, VersionKind kind, unsigned seed, int minute) {
    return test::seededVersion(serial, kind, seed, minute);
}

Note noteOn(const std::string& versionId, const std::string& text) {
    Note n{"", versionId, {}, "", "", text};
    stampHere(n);
    return n;
}

std::vector<std::string> idsOf(const std::vector<HistoryEntry>& history) {
    std::vector<std::string> out;
    for (const HistoryEntry& e : history)
        out.push_back(e.id);
    return out;
}

enum class ArchiveIn { File, Server };

// Every case runs with the archive in a file and on a server; the spool is
// always the bench's own file.
class SpoolTest : public ::testing::TestWithParam<ArchiveIn> {
protected:
    void SetUp() override {
        if (GetParam() == ArchiveIn::File) {
            std::filesystem::create_directory(dir_.file("archive"));
            location_ = ArchiveLocation::sqliteFile(dir_.file("archive/archive.sqlite"));
            other_ = ArchiveLocation::sqliteFile(dir_.file("other.sqlite"));
        } else {
            QX_NEED_POSTGRES(server_);
            location_ = ArchiveLocation::parse(server_->newArchive());
            other_ = ArchiveLocation::parse(server_->newArchive());
        }
        store_ = open(location_);
    }

    static std::unique_ptr<Store> open(const ArchiveLocation& location) {
        auto opened = openStore(location);
        EXPECT_TRUE(opened) << opened.status.message;
        return std::move(opened.value);
    }

    // The archive cannot be reached, and then can again: the server stopped
    // and started, the file's folder gone (a file in its place) and back.
    void away() {
        store_.reset();
        if (server_) {
            ASSERT_TRUE(server_->pause());
        } else {
            std::filesystem::rename(dir_.file("archive"), dir_.file("archive-away"));
            test::writeFile(dir_.file("archive"), "");
        }
    }
    void back() {
        if (server_) {
            ASSERT_TRUE(server_->resume());
        } else {
            std::filesystem::remove(dir_.file("archive"));
            std::filesystem::rename(dir_.file("archive-away"), dir_.file("archive"));
        }
        store_ = open(location_);
    }

    test::TempDir dir_;
    const std::string spoolPath_ = dir_.file("spool.sqlite");
    test::PostgresServer* server_ = nullptr;
    ArchiveLocation location_, other_;
    std::unique_ptr<Store> store_;
};

TEST_P(SpoolTest, RecordsMadeWhileTheArchiveIsAwayAreSpooledAndSentOnce) {
    const Version a = spooledVersion("12340100482", VersionKind::Backup, 1, 0);
    const Version b = spooledVersion("12340100482", VersionKind::Written, 2, 1);
    away();
    {
        // The bench's records, the archive away when each was made.
        Recorder bench(location_, spoolPath_);
        for (const Version* v : {&a, &b, &a})
            bench.record(*v);
        // A note on a version the archive never had: refused when sent,
        // without holding up the rest.
        bench.addNote(noteOn(newRecordId(), "checked"));
        EXPECT_EQ(bench.finish(), 3);
    }
    back();
    // Back at the bench with the archive reachable: what waited goes first.
    const Version d = spooledVersion("12340100482", VersionKind::Read, 2, 3);
    {
        Recorder bench(location_, spoolPath_);
        // On a loaded machine opening may take longer than a clone would wait.
        bench.waitLonger(60s);
        bench.record(d);
        bench.record(a);
        EXPECT_EQ(bench.finish(), 1) << "the refused note stays";
    }
    EXPECT_EQ(idsOf(store_->history("12340100482").value), (std::vector{a.id, b.id, d.id}));
    EXPECT_EQ(store_->get({"12340100482", 2, {}}).value.image, b.image);
    Spool spool(spoolPath_, location_);
    const auto again = store_->sync(spool);
    ASSERT_TRUE(again) << again.status.message;
    EXPECT_EQ(again.value.sent, 0);
    EXPECT_EQ(again.value.refused, 1);
    EXPECT_NE(again.value.firstRefusal.find("holds no version"), std::string::npos)
        << again.value.firstRefusal;
    EXPECT_EQ(spool.pending().value, 1);
    const auto waiting = spool.waiting();
    ASSERT_EQ(waiting.value.size(), 1u);
    EXPECT_EQ(waiting.value[0].identity, location_.identity());
    EXPECT_EQ(waiting.value[0].refused, 1);

    // A bench that never lost the archive has no spool file.
    Recorder neverAway(location_, dir_.file("never.sqlite"));
    neverAway.waitLonger(60s);
    neverAway.record(d);
    EXPECT_EQ(neverAway.finish(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("never.sqlite")));

    // A record sent late is older than one the archive took before it: the
    // version as it was at a time goes by the time each was made, the newest
    // is the one the archive took last.
    const Version early = spooledVersion("12340100777", VersionKind::Read, 3, 10);
    away();
    {
        Recorder bench(location_, spoolPath_);
        bench.record(early);
        ASSERT_EQ(bench.finish(), 2) << "with the refused note";
    }
    back();
    const Version later = spooledVersion("12340100777", VersionKind::Written, 4, 20);
    ASSERT_TRUE(store_->record(later));
    ASSERT_EQ(store_->sync(spool).value.sent, 1);
    EXPECT_EQ(store_->get({"12340100777", 0, minuteAt(15)}).value.entry.id, early.id);
    EXPECT_EQ(store_->get({"12340100777", 0, minuteAt(25)}).value.entry.id, later.id);
    EXPECT_EQ(store_->get({"12340100777", 0, {}}).value.entry.id, early.id);
}

// A bench that records to a shop's server while it is away, and then to a
// file of its own: the file never gets the server's records, and the server
// gets them all, its jobs' ends among them, once it is back.
TEST_P(SpoolTest, RecordsWaitForTheArchiveTheyWereMeantForAndGoOnlyThere) {
    const std::unique_ptr<Store> other = open(other_);
    ASSERT_TRUE(other);
    const std::vector<std::uint8_t> depot = test::seededImage(9);
    std::vector<Job> jobs(2);
    for (int i = 0; i < 2; ++i) {
        jobs[std::size_t(i)].id = newRecordId();
        jobs[std::size_t(i)].serial = "1234010077" + std::to_string(i);
        jobs[std::size_t(i)].tableText = "serial\n" + jobs[std::size_t(i)].serial;
    }
    ASSERT_EQ(other->addJobs(depot, jobs).value, 2);
    ASSERT_TRUE(other->takeJob(jobs[0].serial, "bench-1").value.job);

    const Version x = spooledVersion(jobs[0].serial, VersionKind::Written, 5, 0);
    FleetRunRecord run;
    run.report = R"({"radios":[]})";
    stampHere(run);
    JobEnd done{jobs[0].id, true, 0, "written and verified", "bench-1", {}};
    stampHere(done);
    JobEnd neverTaken{jobs[1].id, false, 10, "not confirmed", {}, {}};
    stampHere(neverTaken);
    Spool forOther(spoolPath_, other_);
    // Added in any order: sent fleet runs first, then versions, notes, ends.
    EXPECT_TRUE(forOther.add(done).value);
    EXPECT_TRUE(forOther.add(noteOn(x.id, "antenna replaced")).value);
    EXPECT_TRUE(forOther.add(x).value);
    EXPECT_TRUE(forOther.add(run).value);
    EXPECT_TRUE(forOther.add(neverTaken).value);
    EXPECT_FALSE(forOther.add(x).value) << "kept once";

    // The bench records to its own archive: the other's records stay.
    {
        Recorder bench(location_, spoolPath_);
        bench.waitLonger(60s);
        bench.record(spooledVersion("12340100482", VersionKind::Read, 6, 1));
        EXPECT_EQ(bench.finish(), 0);
        Spool own(spoolPath_, location_);
        EXPECT_EQ(store_->sync(own).value.sent, 0);
    }
    EXPECT_TRUE(store_->history(x.serial).value.empty());
    EXPECT_TRUE(store_->fleetRuns().value.empty());
    EXPECT_EQ(Spool(spoolPath_, location_).pending().value, 0);
    const auto waiting = forOther.waiting();
    ASSERT_TRUE(waiting) << waiting.status.message;
    ASSERT_EQ(waiting.value.size(), 1u);
    EXPECT_EQ(waiting.value[0].identity, other_.identity());
    EXPECT_EQ(waiting.value[0].archive, other_.describe());
    EXPECT_EQ(waiting.value[0].records, 5);

    const auto sent = other->sync(forOther);
    ASSERT_TRUE(sent) << sent.status.message;
    EXPECT_EQ(sent.value.sent, 4);
    EXPECT_EQ(sent.value.refused, 1);
    EXPECT_NE(sent.value.firstRefusal.find("never taken"), std::string::npos)
        << sent.value.firstRefusal;
    const auto history = other->history(x.serial);
    ASSERT_EQ(history.value.size(), 1u);
    EXPECT_EQ(history.value[0].notes.size(), 1u);
    EXPECT_EQ(other->get({x.serial, 1, {}}).value.image, x.image);
    EXPECT_EQ(other->fleetRuns().value.size(), 1u);
    const auto ended = other->jobs(JobState::Done);
    ASSERT_EQ(ended.value.size(), 1u);
    EXPECT_EQ(ended.value[0].id, jobs[0].id);
    EXPECT_EQ(forOther.pending().value, 1) << "the refused end stays, with its reason";
    EXPECT_EQ(forOther.waiting().value.at(0).refused, 1);
    EXPECT_EQ(other->sync(forOther).value.sent, 0) << "sent once";
}

// An earlier version kept its spool in the archive's own tables, for
// whichever archive was reached next. Its records are kept, for no archive
// until a sync the user runs names one.
TEST_P(SpoolTest, AnEarlierVersionsSpoolIsKeptForTheArchiveASyncNames) {
    const Version sentBefore = spooledVersion("12340100482", VersionKind::Read, 1, 0);
    const Version waitingVersion = spooledVersion("12340100482", VersionKind::Written, 2, 1);
    const Note note = noteOn(waitingVersion.id, "new channel plan");
    FleetRunRecord run;
    run.report = R"({"radios":[{"serial":"12340100482"}]})";
    stampHere(run);
    {
        auto earlier = SqliteStore::open(spoolPath_);
        ASSERT_TRUE(earlier) << earlier.status.message;
        SqlStore& s = *earlier.value;
        ASSERT_TRUE(s.record(sentBefore));
        ASSERT_TRUE(s.record(waitingVersion));
        ASSERT_TRUE(s.recordFleetRun(run));
        ASSERT_TRUE(s.addNote(note, SqlStore::NoteOn::AnyVersion));
        s.connection().script("CREATE TABLE spool_sent (id TEXT PRIMARY KEY)");
        s.connection().execute("INSERT INTO spool_sent (id) VALUES ($1)", {sentBefore.id});
    }
    // As an earlier version left it, readable by all.
    std::filesystem::permissions(spoolPath_, std::filesystem::perms(0644));
    Spool spool(spoolPath_, location_);
    EXPECT_EQ(spool.pending().value, 0);
    EXPECT_EQ(std::filesystem::status(spoolPath_).permissions(), std::filesystem::perms(0600));
    const auto waiting = spool.waiting();
    ASSERT_TRUE(waiting) << waiting.status.message;
    ASSERT_EQ(waiting.value.size(), 1u);
    EXPECT_EQ(waiting.value[0].identity, "");
    EXPECT_EQ(waiting.value[0].records, 3);
    EXPECT_EQ(store_->sync(spool).value.sent, 0) << "not sent by themselves";

    EXPECT_EQ(spool.claimUnbound().value, 3);
    const auto sent = store_->sync(spool);
    ASSERT_TRUE(sent) << sent.status.message;
    EXPECT_EQ(sent.value.sent, 3);
    const auto history = store_->history("12340100482");
    EXPECT_EQ(idsOf(history.value), std::vector{waitingVersion.id});
    EXPECT_EQ(history.value.at(0).notes.at(0).text, note.text);
    EXPECT_EQ(store_->get({"12340100482", 1, {}}).value.image, waitingVersion.image);
    EXPECT_EQ(store_->fleetRuns().value.at(0).report, run.report);
    EXPECT_TRUE(spool.waiting().value.empty());

    std::string why;
    const auto file = connectSqlite(spoolPath_, false, nullptr, &why);
    ASSERT_TRUE(file) << why;
    EXPECT_TRUE(file->query("SELECT name FROM sqlite_master WHERE name = 'versions'").empty())
        << "the archive's tables are gone from the spool";
}

// The loop adds while the worker sends, each with a spool of its own on one
// file: every record arrives once.
TEST_P(SpoolTest, TwoSpoolsOnOneFileLoseNothing) {
    constexpr int kRecords = 60;
    Spool adding(spoolPath_, location_), sending(spoolPath_, location_);
    ASSERT_TRUE(adding.add(spooledVersion("12340100000", VersionKind::Read, 0, 0)));
    std::atomic<bool> added{false};
    int sent = 0;
    std::thread worker([&] {
        for (bool last = false; !last;) {
            last = added.load();
            const auto r = store_->sync(sending);
            EXPECT_TRUE(r) << r.status.message;
            EXPECT_EQ(r.value.alreadyThere + r.value.refused, 0);
            sent += r.value.sent;
        }
    });
    for (int i = 1; i < kRecords; ++i) {
        const auto r = adding.add(spooledVersion("1234010" + std::to_string(1000 + i),
                                                 VersionKind::Read, unsigned(i), i));
        EXPECT_TRUE(r.value) << r.status.message;
    }
    added = true;
    worker.join();
    EXPECT_EQ(sent, kRecords);
    EXPECT_EQ(adding.pending().value, 0);
    EXPECT_EQ(store_->radios({}).value.size(), std::size_t(kRecords));
}

INSTANTIATE_TEST_SUITE_P(Stores, SpoolTest, ::testing::Values(ArchiveIn::File, ArchiveIn::Server),
                         [](const auto& info) {
                             return info.param == ArchiveIn::File ? "Sqlite" : "Postgres";
                         });

// A bench killed (or its power cut) while it spools: what add() took is in
// the file, whole, and is sent.
TEST(SpoolFile, ABenchKilledWhileSpoolingLosesNothingAdded) {
    test::TempDir dir;
    const std::string path = dir.file("spool.sqlite");
    const ArchiveLocation location = ArchiveLocation::sqliteFile(dir.file("archive.sqlite"));
    int ids[2];
    ASSERT_EQ(::pipe(ids), 0);
    const pid_t bench = ::fork();
    ASSERT_GE(bench, 0);
    if (bench == 0) {
        ::close(ids[0]);
        Spool spool(path, location);
        for (unsigned i = 0;; ++i) {
            const Version v = spooledVersion("1234010" + std::to_string(1000 + i % 100),
                                             VersionKind::Read, i, int(i));
            if (spool.add(v).value && ::write(ids[1], v.id.data(), v.id.size()) < 0) ::_exit(1);
        }
    }
    ::close(ids[1]);
    std::set<std::string> added;
    char id[36];
    while (added.size() < 40) {
        std::size_t got = 0;
        while (got < sizeof id) {
            const ssize_t n = ::read(ids[0], id + got, sizeof id - got);
            ASSERT_GT(n, 0);
            got += std::size_t(n);
        }
        added.insert(std::string(id, sizeof id));
    }
    ::kill(bench, SIGKILL);
    ::waitpid(bench, nullptr, 0);
    ::close(ids[0]);

    Spool spool(path, location);
    const auto pending = spool.pending();
    ASSERT_TRUE(pending) << pending.status.message;
    EXPECT_GE(pending.value, int(added.size()));
    auto store = openStore(location);
    ASSERT_TRUE(store) << store.status.message;
    const auto sent = store.value->sync(spool);
    ASSERT_TRUE(sent) << sent.status.message;
    EXPECT_EQ(sent.value.sent, pending.value);
    EXPECT_EQ(sent.value.refused, 0) << sent.value.firstRefusal;
    std::set<std::string> stored;
    for (const RadioSummary& r : store.value->radios({}).value)
        for (const HistoryEntry& e : store.value->history(r.radio).value)
            stored.insert(e.id);
    for (const std::string& i : added)
        EXPECT_TRUE(stored.contains(i)) << i;
}

}  // namespace
}  // namespace qx
