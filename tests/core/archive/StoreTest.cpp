#include "archive/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "archive/ArchiveLocation.h"
#include "archive/Recorder.h"
#include "archive/Schema.h"
#include "archive/Spool.h"
#include "archive/SqlStore.h"
#include "archive/StoredImage.h"
#include "common/Sha256.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using namespace std::chrono_literals;

const auto* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment);

std::vector<std::uint8_t> imageOf(unsigned seed, std::size_t size = 4096) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(size);
    // Mostly blank, as a radio's memory is, so that compression has work.
    for (std::size_t i = 0; i < size; ++i)
        out[i] = i % 7 == 0 ? std::uint8_t(rng()) : 0xFF;
    return out;
}

ArchiveTime at(int minute) {
    return ArchiveTime(std::chrono::milliseconds(1773500000000LL)) + minute * 1min;
}

Version version(const std::string& serial, VersionKind kind, unsigned imageSeed, int minute) {
    Version v;
    v.serial = serial;
    v.model = "LMR";
    v.kind = kind;
    v.image = imageOf(imageSeed);
    v.time = at(minute);
    v.bench = "bench-1";
    v.port = "usb-FTDI_A1-if00";
    stampHere(v);
    return v;
}

std::vector<VersionKind> kindsOf(const std::vector<HistoryEntry>& history) {
    std::vector<VersionKind> out;
    for (const HistoryEntry& e : history)
        out.push_back(e.kind);
    return out;
}

Job job(const std::string& serial, int line) {
    Job j;
    j.id = newRecordId();
    j.serial = serial;
    j.templateName = "depot.dat";
    j.tableText = "serial,mch_text@0\n" + serial + ",NORTH";
    j.line = line;
    return j;
}

std::vector<std::string> serialsOf(const std::vector<Job>& jobs) {
    std::vector<std::string> out;
    for (const Job& j : jobs)
        out.push_back(j.serial);
    return out;
}

enum class Backend { Sqlite, Postgres };

// Every case runs against the embedded file and against a server.
class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            location_ = ArchiveLocation::sqliteFile(dir_.file("archive.sqlite"));
        } else {
            QX_NEED_POSTGRES(server_);
            location_ = ArchiveLocation::parse(server_->newDatabase());
        }
        store_ = open();
    }

    std::unique_ptr<Store> open() {
        auto opened = openStore(location_);
        EXPECT_TRUE(opened) << opened.status.message;
        return std::move(opened.value);
    }

    // The store's own SQL, for what the program never does: damage, or a
    // newer program's schema.
    SqlConnection& sql() { return dynamic_cast<SqlStore&>(*store_).connection(); }
    int count(const std::string& table) {
        return std::stoi(*sql().query("SELECT COUNT(*) FROM " + table).at(0).at(0));
    }
    // The store as a program of an older schema left it.
    void asOfSchema(int version) {
        struct Added {
            int version;
            std::vector<const char*> tables;  // in the order they can go
        };
        const Added added[] = {{3, {"job_ends", "job_claims", "jobs"}}, {2, {"radio_search"}}};
        for (const Added& a : added)
            if (a.version > version)
                for (const char* table : a.tables)
                    sql().script(std::string("DROP TABLE ") + table);
        sql().execute("UPDATE schema_version SET version = $1", {std::int64_t{version}});
    }

    // A location that cannot be reached now.
    ArchiveLocation unreachable() {
        test::writeFile(dir_.file("a-file"), "");
        return GetParam() == Backend::Sqlite
                   ? ArchiveLocation::sqliteFile(dir_.file("a-file") + "/archive.sqlite")
                   : ArchiveLocation::parse("host=" + dir_.path() + " dbname=none");
    }

    test::TempDir dir_;
    test::PostgresServer* server_ = nullptr;
    ArchiveLocation location_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, ReadsAndAWriteMakeTheRadiosHistoryAndComeBackExactly) {
    const Version read = version("12340100482", VersionKind::Read, 1, 0);
    const Version backup = version("12340100482", VersionKind::Backup, 2, 10);
    Version written = version("12340100482", VersionKind::Written, 3, 11);
    written.replaces = backup.id;
    FleetRunRecord run;
    run.report = R"({"radios":[{"serial":"12340100482","state":"written"}]})";
    stampHere(run);
    written.fleetRun = run.id;
    Version verified = version("12340100482", VersionKind::Verified, 3, 12);
    verified.resultCode = 0;
    // Texts in the radio's own character set, padded: kept as UTF-8.
    verified.resultMessage = std::string("verified \xB0 ok\0\0", 15);
    for (const Version* v :
         std::initializer_list<const Version*>{&read, &backup, &written, &verified})
        ASSERT_TRUE(store_->record(*v).value) << v->id;
    ASSERT_TRUE(store_->recordFleetRun(run).value);
    Note note{"", written.id, {}, "", "", "new channel plan for the north depot"};
    stampHere(note);
    ASSERT_TRUE(store_->addNote(note).value);

    const auto history = store_->history("12340100482");
    ASSERT_TRUE(history) << history.status.message;
    ASSERT_EQ(history.value.size(), 4u);
    EXPECT_EQ(kindsOf(history.value), (std::vector{VersionKind::Read, VersionKind::Backup,
                                                   VersionKind::Written, VersionKind::Verified}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(history.value[std::size_t(i)].number, i + 1);
    const HistoryEntry& w = history.value[2];
    EXPECT_EQ(w.replacedNumber, 2);
    EXPECT_EQ(w.fleetRun, run.id);
    EXPECT_EQ(w.time, written.time);
    EXPECT_EQ(w.bench, "bench-1");
    EXPECT_EQ(w.port, "usb-FTDI_A1-if00");
    ASSERT_EQ(w.notes.size(), 1u);
    EXPECT_EQ(w.notes[0].text, note.text);
    EXPECT_EQ(history.value[3].resultMessage, "verified \xC2\xB0 ok");
    EXPECT_EQ(store_->fleetRuns().value.at(0).report, run.report);

    struct Case {
        VersionWanted wanted;
        const Version* expected;
    };
    const Case cases[] = {
        {{"12340100482", 2, {}}, &backup},
        {{"12340100482", 0, at(10) + 30s}, &backup},  // as it was before the write
        {{"12340100482", 0, {}}, &verified},
    };
    for (const Case& c : cases) {
        const auto got = store_->get(c.wanted);
        ASSERT_TRUE(got) << got.status.message;
        EXPECT_EQ(got.value.entry.id, c.expected->id);
        EXPECT_EQ(got.value.image, c.expected->image);
    }
    EXPECT_EQ(store_->get({"12340100482", 5, {}}).status.failure, ArchiveFailure::NotFound);
    EXPECT_EQ(store_->get({"12340100482", 0, at(-1)}).status.failure, ArchiveFailure::NotFound);
}

TEST_P(StoreTest, ADamagedStoredImageIsNeverHandedOut) {
    const Version v = version("12340100482", VersionKind::Read, 1, 0);
    ASSERT_TRUE(store_->record(v));
    const std::string sha = store_->history("12340100482").value.at(0).sha256;
    const StoredImage other = storeImage(imageOf(9));
    const std::vector<std::uint8_t> cut(other.compressed.begin(), other.compressed.begin() + 20);
    // Bytes that are no whole frame; a whole frame of other content.
    for (const std::vector<std::uint8_t>* damage : {&cut, &other.compressed}) {
        sql().execute("UPDATE images SET zstd = $1 WHERE sha256 = $2",
                      {SqlBytes{damage->data(), damage->size()}, sha});
        const auto got = store_->get({"12340100482", 1, {}});
        EXPECT_EQ(got.status.failure, ArchiveFailure::Damaged);
        EXPECT_NE(got.status.message.find("damaged"), std::string::npos);
        EXPECT_TRUE(got.value.image.empty());
    }
}

TEST_P(StoreTest, ANewerSchemaIsReadButNeverWritten) {
    ASSERT_TRUE(store_->record(version("12340100482", VersionKind::Read, 1, 0)));
    sql().execute("UPDATE schema_version SET version = $1", {std::int64_t{kSchemaVersion + 1}});
    store_ = open();
    EXPECT_EQ(store_->schemaVersion(), kSchemaVersion + 1);
    const auto refused = store_->record(version("12340100482", VersionKind::Read, 2, 1));
    EXPECT_EQ(refused.status.failure, ArchiveFailure::NewerSchema);
    EXPECT_NE(refused.status.message.find("schema version " + std::to_string(kSchemaVersion + 1)),
              std::string::npos)
        << refused.status.message;
    EXPECT_NE(refused.status.message.find("update the program"), std::string::npos);
    EXPECT_EQ(store_->history("12340100482").value.size(), 1u);
}

// A store of the first schema (as a program of that version left it) takes
// the search's table on opening, filled from the versions it holds.
TEST_P(StoreTest, AStoreOfTheFirstSchemaMigratesKeepingEveryRecord) {
    Version a = version("12340100482", VersionKind::Read, 1, 0);
    a.channelNames = "NORTH DEPOT";
    Version b = version("12340100999", VersionKind::Written, 2, 5);
    b.bench = "bench-east";
    const Version lone = version("", VersionKind::Read, 3, 6);
    Note note{"", a.id, {}, "", "", "antenna replaced"};
    stampHere(note);
    for (const Version* v : std::initializer_list<const Version*>{&a, &b, &lone})
        ASSERT_TRUE(store_->record(*v));
    ASSERT_TRUE(store_->addNote(note));
    asOfSchema(1);

    store_ = open();
    ASSERT_TRUE(store_);
    EXPECT_EQ(store_->schemaVersion(), kSchemaVersion);
    EXPECT_EQ(count("versions"), 3);
    const auto history = store_->history("12340100482");
    ASSERT_EQ(history.value.size(), 1u);
    ASSERT_EQ(history.value[0].notes.size(), 1u);
    EXPECT_EQ(history.value[0].notes[0].text, note.text);
    EXPECT_EQ(store_->get({lone.id, 1, {}}).value.image, lone.image);

    Version after = version("12340100777", VersionKind::Read, 4, 9);
    after.channelNames = "HARBOUR";
    ASSERT_TRUE(store_->record(after));
    struct Case {
        const char* search;
        std::vector<std::string> radios;
    };
    const Case cases[] = {
        {"depot", {"12340100482"}},
        {"East", {"12340100999"}},
        {"0100999", {"12340100999"}},
        {"harbour", {"12340100777"}},
        {"bench-1", {"12340100777", lone.id, "12340100482"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const RadioSummary& r : store_->radios({"", {}, c.search}).value)
            got.push_back(r.radio);
        EXPECT_EQ(got, c.radios) << c.search;
    }
}

TEST_P(StoreTest, AStoreOfTheSecondSchemaMigratesKeepingEveryRecordAndTakesJobs) {
    Version a = version("12340100482", VersionKind::Written, 1, 0);
    a.channelNames = "NORTH DEPOT";
    Note note{"", a.id, {}, "", "", "antenna replaced"};
    stampHere(note);
    ASSERT_TRUE(store_->record(a));
    ASSERT_TRUE(store_->addNote(note));
    asOfSchema(2);

    store_ = open();
    ASSERT_TRUE(store_);
    EXPECT_EQ(store_->schemaVersion(), kSchemaVersion);
    const auto history = store_->history("12340100482");
    ASSERT_EQ(history.value.size(), 1u);
    EXPECT_EQ(history.value[0].notes.at(0).text, note.text);
    EXPECT_EQ(store_->get({"12340100482", 1, {}}).value.image, a.image);
    EXPECT_EQ(store_->radios({"", {}, "depot"}).value.size(), 1u);
    // The template is the image written before: still one image.
    ASSERT_EQ(store_->addJobs(a.image, {job("12340100482", 2)}).value, 1);
    EXPECT_EQ(count("images"), 1);
    EXPECT_TRUE(store_->takeJob("12340100482", "bench-1").value);
}

TEST_P(StoreTest, JobsAreQueuedTakenOnceAndEndedOrCancelled) {
    const std::vector<std::uint8_t> depot = imageOf(11);
    const std::vector<Job> queued = {job("12340100482", 2), job("12340100483", 3),
                                     job("12340100484", 4), job("12340100485", 6)};
    const auto added = store_->addJobs(depot, queued);
    ASSERT_TRUE(added) << added.status.message;
    EXPECT_EQ(added.value, 4);
    EXPECT_EQ(store_->addJobs(depot, queued).value, 0);  // sent again: no change
    // A radio with a job waiting takes no second one, and a refusal queues
    // nothing of its batch.
    const auto refused =
        store_->addJobs(imageOf(12), {job("12340100999", 2), job("12340100483", 3)});
    EXPECT_EQ(refused.status.failure, ArchiveFailure::Refused);
    EXPECT_NE(refused.status.message.find("12340100483 has a job waiting"), std::string::npos)
        << refused.status.message;
    EXPECT_EQ(store_->addJobs(depot, {job("12340100999", 2), job("12340100999", 3)}).status.failure,
              ArchiveFailure::Refused);
    EXPECT_EQ(count("jobs"), 4);
    EXPECT_EQ(count("images"), 1);

    const auto first = store_->takeJob("12340100482", "bench-north");
    ASSERT_TRUE(first && first.value) << first.status.message;
    const Job& taken = *first.value;
    EXPECT_EQ(taken.id, queued[0].id);
    EXPECT_EQ(taken.state, JobState::Taken);
    EXPECT_EQ(taken.bench, "bench-north");
    EXPECT_EQ(taken.tableText, queued[0].tableText);
    EXPECT_EQ(taken.line, 2);
    EXPECT_EQ(taken.templateName, "depot.dat");
    EXPECT_EQ(taken.templateSha256, sha256Hex(depot));
    EXPECT_EQ(store_->jobTemplate(taken).value, depot);
    EXPECT_FALSE(store_->takeJob("12340100482", "bench-south").value);
    EXPECT_FALSE(store_->takeJob("12340100999", "bench-south").value);

    EXPECT_TRUE(store_->endJob({taken.id, true, 0, "written and verified", {}, {}}).value);
    EXPECT_FALSE(store_->endJob({taken.id, false, 3, "again", {}, {}}).value);  // a job ends once
    const auto second = store_->takeJob("12340100483", "bench-south");
    ASSERT_TRUE(second.value);
    EXPECT_TRUE(store_->endJob({second.value->id, false, 10, "not confirmed", {}, {}}).value);
    ASSERT_TRUE(store_->takeJob("12340100485", "bench-south").value);
    EXPECT_EQ(store_->cancelJobs("12340100484").value, 1);
    EXPECT_EQ(store_->cancelJobs("12340100484").value, 0);
    EXPECT_EQ(store_->cancelJobs("12340100485").value, 0);  // taken: it goes on
    EXPECT_EQ(store_->endJob({queued[2].id, true, 0, "", {}, {}}).status.failure,
              ArchiveFailure::Refused);
    EXPECT_EQ(store_->endJob({newRecordId(), true, 0, "", {}, {}}).status.failure,
              ArchiveFailure::NotFound);
    // Cancelled, the radio may be queued again.
    ASSERT_EQ(store_->addJobs(depot, {job("12340100484", 4)}).value, 1);

    struct Case {
        std::optional<JobState> state;
        std::vector<std::string> serials;
    };
    const Case cases[] = {
        {{}, {"12340100484", "12340100485", "12340100484", "12340100483", "12340100482"}},
        {JobState::Waiting, {"12340100484"}},
        {JobState::Taken, {"12340100485"}},
        {JobState::Done, {"12340100482"}},
        {JobState::Failed, {"12340100483"}},
        {JobState::Cancelled, {"12340100484"}},
    };
    for (const Case& c : cases) {
        const auto listed = store_->jobs(c.state);
        ASSERT_TRUE(listed) << listed.status.message;
        EXPECT_EQ(serialsOf(listed.value), c.serials) << (c.state ? jobStateName(*c.state) : "all");
    }
    const Job failed = store_->jobs(JobState::Failed).value.at(0);
    EXPECT_EQ(failed.bench, "bench-south");
    EXPECT_EQ(failed.resultCode, 10);
    EXPECT_EQ(failed.resultMessage, "not confirmed");
    EXPECT_GE(failed.ended, failed.queued);

    // A template whose stored bytes changed is never handed out.
    const StoredImage other = storeImage(imageOf(9));
    sql().execute("UPDATE images SET zstd = $1 WHERE sha256 = $2",
                  {SqlBytes{other.compressed.data(), other.compressed.size()}, sha256Hex(depot)});
    const auto damaged = store_->jobTemplate(taken);
    EXPECT_EQ(damaged.status.failure, ArchiveFailure::Damaged);
    EXPECT_TRUE(damaged.value.empty());
}

// Benches that see the same radios at once, each with a connection of its
// own: every job goes to exactly one of them.
TEST_P(StoreTest, RacingBenchesTakeEveryJobExactlyOnce) {
    std::vector<Job> queued;
    for (int i = 0; i < 24; ++i)
        queued.push_back(job("1234020" + std::to_string(1000 + i), i + 2));
    ASSERT_EQ(store_->addJobs(imageOf(3), queued).value, 24);
    constexpr int kBenches = 6;
    std::vector<std::unique_ptr<Store>> benches;
    for (int b = 0; b < kBenches; ++b) {
        benches.push_back(open());
        ASSERT_TRUE(benches.back());
    }
    std::vector<std::vector<Job>> took(kBenches);
    std::vector<std::string> trouble(kBenches);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int b = 0; b < kBenches; ++b)
        threads.emplace_back([&, b] {
            ++ready;
            while (ready < kBenches)
                std::this_thread::yield();
            for (const Job& j : queued) {
                auto got = benches[std::size_t(b)]->takeJob(j.serial, "bench-" + std::to_string(b));
                if (!got) trouble[std::size_t(b)] += got.status.message + "\n";
                if (got.value) took[std::size_t(b)].push_back(*got.value);
            }
        });
    for (std::thread& t : threads)
        t.join();

    std::map<std::string, std::string> benchOf;
    for (int b = 0; b < kBenches; ++b) {
        EXPECT_EQ(trouble[std::size_t(b)], "");
        for (const Job& j : took[std::size_t(b)])
            EXPECT_TRUE(benchOf.emplace(j.id, j.bench).second) << j.serial << " taken twice";
    }
    EXPECT_EQ(benchOf.size(), queued.size());
    const auto stored = store_->jobs(JobState::Taken);
    ASSERT_EQ(stored.value.size(), queued.size());
    for (const Job& j : stored.value)
        EXPECT_EQ(j.bench, benchOf[j.id]) << j.serial;
}

TEST_P(StoreTest, EachRecordAndEachImageIsStoredOnce) {
    const Version v = version("12340100482", VersionKind::Read, 1, 0);
    EXPECT_TRUE(store_->record(v).value);
    const auto again = store_->record(v);
    EXPECT_TRUE(again);
    EXPECT_FALSE(again.value);
    // One template written into forty radios.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(store_->record(
            version("1234010" + std::to_string(1000 + i), VersionKind::Written, 7, i)));
    EXPECT_EQ(count("versions"), 41);
    EXPECT_EQ(count("images"), 2);
    EXPECT_EQ(store_->history("12340100482").value.size(), 1u);
}

TEST_P(StoreTest, RadiosAreListedNewestFirstAndFound) {
    Version a = version("12340100482", VersionKind::Read, 1, 0);
    a.channelNames = "NORTH DEPOT\nYARD 2";
    Version aw = version("12340100482", VersionKind::Written, 2, 30);
    Version b = version("12340100999", VersionKind::Read, 3, 20);
    b.model = "PMR";
    b.bench = "bench-east";
    // A full radio's channel names, which no index entry of a server holds.
    std::mt19937 rng(5);
    for (int c = 0; c < 600; ++c)
        b.channelNames += "CH" + std::to_string(rng()) + "\n";
    b.channelNames += "HARBOUR";
    // Two radios whose identity had no serial: apart from each other.
    Version n1 = version("", VersionKind::Read, 4, 5);
    Version n2 = version("", VersionKind::Read, 5, 6);
    n2.port = "usb-FTDI_B2-if00";
    for (const Version* v : std::initializer_list<const Version*>{&a, &aw, &b, &n1, &n2})
        ASSERT_TRUE(store_->record(*v));

    const auto all = store_->radios({});
    ASSERT_TRUE(all) << all.status.message;
    ASSERT_EQ(all.value.size(), 4u);
    const RadioSummary& first = all.value[0];
    EXPECT_EQ(first.serial, "12340100482");
    EXPECT_EQ(first.versions, 2);
    EXPECT_EQ(first.lastRead, a.time);
    EXPECT_EQ(first.lastWrite, aw.time);
    EXPECT_EQ(all.value[1].serial, "12340100999");
    EXPECT_FALSE(all.value[1].lastWrite);
    EXPECT_EQ(all.value[2].radio, n2.id);
    EXPECT_EQ(all.value[2].serial, "");
    EXPECT_EQ(all.value[2].port, "usb-FTDI_B2-if00");
    EXPECT_EQ(all.value[3].radio, n1.id);
    const auto lone = store_->history(n1.id);
    ASSERT_EQ(lone.value.size(), 1u);
    EXPECT_EQ(lone.value[0].id, n1.id);
    EXPECT_EQ(store_->get({n2.id, 1, {}}).value.image, n2.image);

    struct Case {
        RadioFilter filter;
        std::vector<std::string> radios;
    };
    const Case cases[] = {
        {{"PMR", {}, ""}, {"12340100999"}},
        {{"", at(15), ""}, {"12340100482", "12340100999"}},
        {{"", {}, "0100999"}, {"12340100999"}},
        {{"", {}, "north depot"}, {"12340100482"}},  // a channel name, case aside
        {{"", {}, "harbour"}, {"12340100999"}},
        {{"", {}, "EAST"}, {"12340100999"}},  // a bench
        {{"", {}, "%"}, {}},                  // no wildcard
        {{"LMR", at(25), "yard"}, {"12340100482"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const RadioSummary& r : store_->radios(c.filter).value)
            got.push_back(r.radio);
        EXPECT_EQ(got, c.radios) << c.filter.model << " " << c.filter.search;
    }
}

TEST_P(StoreTest, TwoBenchesCannotWriteOneRadioAtOnce) {
    const std::unique_ptr<Store> other = open();
    ASSERT_TRUE(other);
    Archived<RadioLock> mine = store_->lockRadio("12340100482", "bench-north");
    ASSERT_TRUE(mine) << mine.status.message;
    const auto theirs = other->lockRadio("12340100482", "bench-south");
    EXPECT_EQ(theirs.status.failure, ArchiveFailure::Held);
    EXPECT_EQ(theirs.status.holder, "bench-north");
    EXPECT_NE(theirs.status.message.find("bench-north"), std::string::npos);
    EXPECT_TRUE(other->lockRadio("12340100999", "bench-south"));

    mine.value.release();
    EXPECT_TRUE(other->lockRadio("12340100482", "bench-south"));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace qx
