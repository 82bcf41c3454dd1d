#include "archive/Store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "archive/ArchiveLocation.h"
#include "archive/PostgresConnection.h"
#include "archive/Recorder.h"
#include "archive/Schema.h"
#include "archive/Spool.h"
#include "archive/SqlStore.h"
#include "archive/SqliteConnection.h"
#include "archive/StoredImage.h"
#include "common/Sha256.h"
#include "support/ArchiveRecords.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace qx {
namespace {

using namespace std::chrono_literals;

const auto* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment);

using test::seededImage;

ArchiveTime at(int minute) {
    return test::minuteAt(minute);
}

Version version(const std::string& serial, VersionKind kind, unsigned imageSeed, int minute) {
    return test::seededVersion(serial, kind, imageSeed, minute);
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

// Every case runs against the embedded file and against a server set up as
// a shop's administrator sets one up.
class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            location_ = ArchiveLocation::sqliteFile(dir_.file("archive.sqlite"));
        } else {
            QX_NEED_POSTGRES(server_);
            location_ = ArchiveLocation::parse(server_->newArchive());
        }
        store_ = open();
    }

    // Whatever a case did, every row the file holds meets its foreign keys.
    void TearDown() override {
        if (store_ && !server()) {
            EXPECT_TRUE(sql().query("PRAGMA foreign_key_check").empty());
        }
    }

    bool server() const { return GetParam() == Backend::Postgres; }

    std::unique_ptr<Store> open(OpenFor purpose = OpenFor::Recording) {
        auto opened = openStore(location_, purpose);
        EXPECT_TRUE(opened) << opened.status.message;
        return std::move(opened.value);
    }

    // The store's own SQL, for what the program never does: damage, or a
    // newer program's schema.
    SqlConnection& sql() { return dynamic_cast<SqlStore&>(*store_).connection(); }
    std::string inStore(const std::string& statement) {
        return archiveSql(statement, server() ? SqlDialect::Postgres : SqlDialect::Sqlite);
    }
    int count(const std::string& table) {
        return std::stoi(*sql().query(inStore("SELECT COUNT(*) FROM {S}" + table)).at(0).at(0));
    }
    // Who the archive says recorded what this test's store sent: the login
    // on a server, the record's own user in a file.
    std::string recordingUser() const { return server() ? "qxtest" : userName(); }

    // Plain SQL as a technician could send it, beside the program: on a
    // server by a login of the technicians' role, in a file by anyone who
    // may write it. Empty when it went through, else the refusal.
    std::string asTechnician(const std::string& statement) {
        if (!server()) try {
                sql().script(statement);
                return "";
            } catch (const SqlError& e) {
                return e.what();
            }
        return server_->run(test::PostgresServer::databaseOf(location_.target()),
                            inStore(statement), server_->login("tech-store", kTechnicianRole));
    }

    // A connection of its own to a location, as a program of an older
    // schema had.
    std::unique_ptr<SqlConnection> connectTo(const ArchiveLocation& location) {
        std::string why;
        auto c = location.kind() == ArchiveLocation::Kind::Sqlite
                     ? connectSqlite(location.target(), true, {}, &why)
                     : connectPostgres(location.target(), location.describe(), {}, &why);
        EXPECT_TRUE(c) << why;
        return c;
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
    EXPECT_EQ(w.user, recordingUser());
    // The archive's own clock beside the bench's.
    ASSERT_TRUE(w.arrived);
    EXPECT_LE(*w.arrived, archiveNow());
    EXPECT_GE(*w.arrived, archiveNow() - 10min);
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
    const StoredImage other = storeImage(seededImage(9));
    const std::vector<std::uint8_t> cut(other.compressed.begin(), other.compressed.begin() + 20);
    // Bytes that are no whole frame; a whole frame of other content.
    for (const std::vector<std::uint8_t>* damage : {&cut, &other.compressed}) {
        sql().execute(inStore("UPDATE {S}images SET zstd = $1 WHERE sha256 = $2"),
                      {SqlBytes{damage->data(), damage->size()}, sha});
        const auto got = store_->get({"12340100482", 1, {}});
        EXPECT_EQ(got.status.failure, ArchiveFailure::Damaged);
        EXPECT_NE(got.status.message.find("damaged"), std::string::npos);
        EXPECT_TRUE(got.value.image.empty());
    }
}

TEST_P(StoreTest, ANewerSchemaIsReadButNeverWritten) {
    ASSERT_TRUE(store_->record(version("12340100482", VersionKind::Read, 1, 0)));
    sql().execute(inStore("UPDATE {S}schema_version SET version = $1"),
                  {std::int64_t{kSchemaVersion + 1}});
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

// A store as a program of each older schema left it, with what such a
// program recorded there (on a server in the login's own schema), is
// brought forward by setting it up, keeping every record; the search finds
// what it held, and the jobs go on.
TEST_P(StoreTest, AStoreOfAnOlderSchemaIsBroughtForwardKeepingEveryRecord) {
    const SqlDialect dialect = server() ? SqlDialect::Postgres : SqlDialect::Sqlite;
    for (const int schema : {1, 2, 3}) {
        SCOPED_TRACE("schema " + std::to_string(schema));
        const ArchiveLocation old =
            server() ? ArchiveLocation::parse(server_->newDatabase())
                     : ArchiveLocation::sqliteFile(dir_.file("old" + std::to_string(schema)));
        Version a = version("12340100482", VersionKind::Read, 1, 0);
        a.channelNames = "NORTH DEPOT";
        Version b = version("12340100999", VersionKind::Written, 2, 5);
        b.bench = "bench-east";
        const Version lone = version("", VersionKind::Read, 3, 6);
        Note note{"", a.id, {}, "", "", "antenna replaced"};
        stampHere(note);
        const Job taken = job("12340100482", 2), waiting = job("12340100777", 3);
        {
            const auto c = connectTo(old);
            ASSERT_TRUE(c);
            c->script("CREATE TABLE schema_version (version INTEGER NOT NULL)");
            c->execute("INSERT INTO schema_version (version) VALUES ($1)", {std::int64_t{schema}});
            for (int m = 1; m <= schema; ++m)
                for (const std::string& statement : migrationStatements(m, dialect))
                    c->script(statement);
            for (const Version* v : std::initializer_list<const Version*>{&a, &b, &lone}) {
                const StoredImage image = storeImage(v->image);
                c->execute(
                    "INSERT INTO images (sha256, size, zstd) VALUES ($1, $2, $3) "
                    "ON CONFLICT DO NOTHING",
                    {image.sha256, image.size,
                     SqlBytes{image.compressed.data(), image.compressed.size()}});
                c->execute(
                    "INSERT INTO versions (id, radio, serial, model, kind, image_sha256, "
                    "recorded_at, bench, user_name, port, program_version, result_code, "
                    "result_message, replaces, fleet_run, channel_names) VALUES ($1, $2, $3, $4, "
                    "$5, $6, $7, $8, $9, $10, $11, 0, '', '', '', $12)",
                    {v->id, v->serial.empty() ? v->id : v->serial, v->serial, v->model,
                     std::string(versionKindName(v->kind)), image.sha256, archiveTimeText(v->time),
                     v->bench, v->user, v->port, v->programVersion, v->channelNames});
            }
            c->execute(
                "INSERT INTO notes (id, version_id, recorded_at, bench, user_name, text) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                {note.id, note.versionId, archiveTimeText(note.time), note.bench, note.user,
                 note.text});
            // What a program of schema 2 added with every version.
            if (schema >= 2) c->script(migrationStatements(2, dialect).at(2));
            if (schema >= 3) {
                for (const Job* j : {&taken, &waiting})
                    c->execute(
                        "INSERT INTO jobs (id, serial, template_name, template_sha256, "
                        "table_text, table_line, queued_at, bench, user_name) VALUES ($1, $2, "
                        "$3, $4, $5, $6, $7, 'bench-1', $8)",
                        {j->id, j->serial, j->templateName, sha256Hex(a.image), j->tableText,
                         std::int64_t{j->line}, archiveTimeText(at(1)), recordingUser()});
                c->execute(
                    "INSERT INTO job_claims (job_id, kind, claimed_at, bench, user_name) "
                    "VALUES ($1, 'taken', $2, 'bench-1', $3)",
                    {taken.id, archiveTimeText(at(2)), recordingUser()});
            }
        }

        // Reading or recording never brings a server's archive forward.
        if (server()) {
            EXPECT_EQ(openStore(old).status.failure, ArchiveFailure::Refused);
        }
        auto opened = openStore(old, OpenFor::Setup);
        ASSERT_TRUE(opened) << opened.status.message;
        Store& store = *opened.value;
        EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
        SqlConnection& db = dynamic_cast<SqlStore&>(store).connection();
        EXPECT_EQ(db.query(archiveSql("SELECT COUNT(*) FROM {S}versions", dialect)).at(0).at(0),
                  "3");
        if (server()) {
            EXPECT_FALSE(db.query("SELECT pg_catalog.to_regclass('public.versions')").at(0).at(0));
        } else {
            EXPECT_TRUE(db.query("PRAGMA foreign_key_check").empty());
        }
        const auto history = store.history("12340100482");
        ASSERT_EQ(history.value.size(), 1u);
        EXPECT_FALSE(history.value[0].arrived);  // kept before the archive told
        ASSERT_EQ(history.value[0].notes.size(), 1u);
        EXPECT_EQ(history.value[0].notes[0].text, note.text);
        EXPECT_EQ(store.get({lone.id, 1, {}}).value.image, lone.image);
        EXPECT_EQ(store.versionCount("12340100999").value, 1);

        Version after = version("12340100777", VersionKind::Read, 4, 9);
        after.channelNames = "HARBOUR";
        ASSERT_TRUE(store.record(after));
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
            for (const RadioSummary& r : store.radios({"", {}, c.search}).value)
                got.push_back(r.radio);
            EXPECT_EQ(got, c.radios) << c.search;
        }
        if (schema >= 3) {
            // A claim of before is the job's first attempt, its lease run
            // out: no bench renews a job taken before leases.
            const auto before = store.jobsOf("12340100482");
            ASSERT_EQ(before.value.size(), 1u) << before.status.message;
            EXPECT_EQ(before.value[0].state, JobState::Waiting);
            ASSERT_EQ(before.value[0].attempts.size(), 1u);
            EXPECT_EQ(before.value[0].attempts[0].bench, "bench-1");
            EXPECT_EQ(before.value[0].attempts[0].taken, at(2));
            EXPECT_TRUE(store.endJob({taken.id, false, 5, "cable", "bench-1", {}}).value);
            EXPECT_EQ(serialsOf(store.jobs(JobState::Failed).value),
                      std::vector<std::string>{"12340100482"});
            EXPECT_TRUE(store.takeJob("12340100777", "bench-2").value.job);
            EXPECT_EQ(store.cancelJobs("12340100482").value, 1);
        }
        // The template is the image read before: still one image each.
        ASSERT_EQ(store.addJobs(a.image, {job("12340100482", 4)}).value, 1);
        EXPECT_EQ(db.query(archiveSql("SELECT COUNT(*) FROM {S}images", dialect)).at(0).at(0), "4");
    }
}

TEST_P(StoreTest, JobsAreQueuedTakenOnceAndEndedOrCancelled) {
    const std::vector<std::uint8_t> depot = seededImage(11);
    const std::vector<Job> queued = {job("12340100482", 2), job("12340100483", 3),
                                     job("12340100484", 4), job("12340100485", 6)};
    const auto added = store_->addJobs(depot, queued);
    ASSERT_TRUE(added) << added.status.message;
    EXPECT_EQ(added.value, 4);
    EXPECT_EQ(store_->addJobs(depot, queued).value, 0);  // sent again: no change
    // A radio with a job waiting takes no second one, and a refusal queues
    // nothing of its batch.
    const auto refused =
        store_->addJobs(seededImage(12), {job("12340100999", 2), job("12340100483", 3)});
    EXPECT_EQ(refused.status.failure, ArchiveFailure::Refused);
    EXPECT_NE(refused.status.message.find("12340100483 has a job waiting"), std::string::npos)
        << refused.status.message;
    EXPECT_EQ(store_->addJobs(depot, {job("12340100999", 2), job("12340100999", 3)}).status.failure,
              ArchiveFailure::Refused);
    EXPECT_EQ(count("jobs"), 4);
    EXPECT_EQ(count("images"), 1);

    const auto first = store_->takeJob("12340100482", "bench-north");
    ASSERT_TRUE(first && first.value.job) << first.status.message;
    const Job& taken = *first.value.job;
    EXPECT_EQ(taken.id, queued[0].id);
    EXPECT_EQ(taken.state, JobState::Taken);
    EXPECT_EQ(taken.bench, "bench-north");
    EXPECT_EQ(taken.tableText, queued[0].tableText);
    EXPECT_EQ(taken.line, 2);
    EXPECT_EQ(taken.templateName, "depot.dat");
    EXPECT_EQ(taken.templateSha256, sha256Hex(depot));
    EXPECT_EQ(store_->jobTemplate(taken).value, depot);
    EXPECT_FALSE(store_->takeJob("12340100482", "bench-south").value.job);
    EXPECT_FALSE(store_->takeJob("12340100999", "bench-south").value.job);

    // Done only once the bench's login recorded the radio written since it
    // took the job, and only by that bench.
    const auto early = store_->endJob({taken.id, true, 0, "written and verified", {}, {}});
    EXPECT_EQ(early.status.failure, ArchiveFailure::Refused);
    EXPECT_NE(early.status.message.find("no written version of radio 12340100482"),
              std::string::npos)
        << early.status.message;
    Version written = version("12340100482", VersionKind::Written, 11, 20);
    ASSERT_TRUE(store_->record(written));
    const auto otherBench = store_->endJob({taken.id, true, 0, "", "bench-south", {}});
    EXPECT_EQ(otherBench.status.failure, ArchiveFailure::Refused);
    EXPECT_NE(
        otherBench.status.message.find("taken by " + recordingUser() + " at bench bench-north"),
        std::string::npos)
        << otherBench.status.message;
    EXPECT_TRUE(
        store_->endJob({taken.id, true, 0, "written and verified", "bench-north", {}}).value);
    EXPECT_FALSE(store_->endJob({taken.id, false, 3, "again", {}, {}}).value);  // a job ends once
    const auto second = store_->takeJob("12340100483", "bench-south");
    ASSERT_TRUE(second.value.job);
    EXPECT_TRUE(store_->endJob({second.value.job->id, false, 10, "not confirmed", {}, {}}).value);
    const auto third = store_->takeJob("12340100485", "bench-south");
    ASSERT_TRUE(third.value.job);
    // What another radio's write recorded is no write of this one.
    EXPECT_EQ(store_->endJob({third.value.job->id, true, 0, "", "bench-south", {}}).status.failure,
              ArchiveFailure::Refused);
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
        // A failed job waits to be written again.
        {JobState::Waiting, {"12340100484", "12340100483"}},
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
    EXPECT_EQ(failed.state, JobState::Waiting);
    EXPECT_TRUE(failed.lastFailed());
    EXPECT_EQ(failed.bench, "bench-south");
    EXPECT_EQ(failed.resultCode, 10);
    EXPECT_EQ(failed.resultMessage, "not confirmed");
    ASSERT_TRUE(failed.lastAttempt() && failed.lastAttempt()->ended);
    EXPECT_GE(*failed.lastAttempt()->ended, failed.queued);

    // A template whose stored bytes changed is never handed out.
    const StoredImage other = storeImage(seededImage(9));
    sql().execute(inStore("UPDATE {S}images SET zstd = $1 WHERE sha256 = $2"),
                  {SqlBytes{other.compressed.data(), other.compressed.size()}, sha256Hex(depot)});
    const auto damaged = store_->jobTemplate(taken);
    EXPECT_EQ(damaged.status.failure, ArchiveFailure::Damaged);
    EXPECT_TRUE(damaged.value.empty());
}

// A job outlives the bench that took it: its lease runs out or it is
// released, and the next bench takes it again; a bench that comes back late
// still has its end kept, which makes the job done only where no other
// attempt followed.
TEST_P(StoreTest, AJobWhoseBenchWentAwayIsTakenAgainAndEveryEndIsKept) {
    const std::vector<std::uint8_t> depot = seededImage(11);
    const std::string radio = "12340100482", other = "12340100483";
    const Job queued = job(radio, 2);
    ASSERT_EQ(store_->addJobs(depot, {queued, job(other, 3)}).value, 2);
    const auto north = store_->takeJob(radio, "bench-north", 200ms);
    ASSERT_TRUE(north.value.job) << north.status.message;
    EXPECT_EQ(north.value.job->attempt, 1);
    ASSERT_TRUE(north.value.job->leaseUntil && north.value.job->taken);
    EXPECT_EQ(*north.value.job->leaseUntil - *north.value.job->taken, 200ms);

    // While the lease lasts the job is north's: renewed only by it, not
    // cancelled, and another bench is told who holds it.
    const auto refused = store_->takeJob(radio, "bench-south");
    EXPECT_FALSE(refused.value.job);
    ASSERT_TRUE(refused.value.newest);
    EXPECT_EQ(refused.value.newest->state, JobState::Taken);
    EXPECT_EQ(refused.value.newest->bench, "bench-north");
    EXPECT_EQ(refused.value.newest->takenBy, recordingUser());
    const auto renewed = store_->renewLease(queued.id, "bench-north", 60s);
    ASSERT_TRUE(renewed) << renewed.status.message;
    EXPECT_GT(renewed.value - *north.value.job->taken, 50s);
    EXPECT_EQ(store_->jobsOf(radio).value.at(0).leaseUntil, renewed.value);
    const auto stranger = store_->renewLease(queued.id, "bench-south", 60s);
    EXPECT_EQ(stranger.status.failure, ArchiveFailure::Refused);
    EXPECT_NE(stranger.status.message.find("at bench bench-north"), std::string::npos)
        << stranger.status.message;
    EXPECT_EQ(store_->cancelJobs(radio).value, 0);
    EXPECT_EQ(store_->jobs(JobState::Taken).value.size(), 1u);

    // Released, it waits at once, with who, from where and why; its bench
    // renews it no more.
    EXPECT_EQ(store_->releaseJobs(radio, "north's cable pulled, bench gone").value, 1);
    EXPECT_EQ(store_->releaseJobs(radio, "again").value, 0);
    Job released = store_->jobsOf(radio).value.at(0);
    EXPECT_EQ(released.state, JobState::Waiting);
    ASSERT_EQ(released.attempts.size(), 1u);
    ASSERT_TRUE(released.attempts[0].released);
    EXPECT_EQ(released.attempts[0].releasedBy, recordingUser());
    EXPECT_EQ(released.attempts[0].releasedOn, benchName());
    EXPECT_EQ(released.attempts[0].releaseWhy, "north's cable pulled, bench gone");
    const auto late = store_->renewLease(queued.id, "bench-north", 60s);
    EXPECT_EQ(late.status.failure, ArchiveFailure::Refused);
    EXPECT_NE(late.status.message.find("was released"), std::string::npos) << late.status.message;

    const auto south = store_->takeJob(radio, "bench-south", 60s);
    ASSERT_TRUE(south.value.job) << south.status.message;
    EXPECT_EQ(south.value.job->attempt, 2);
    // North comes back and says it wrote the radio after all: kept, but
    // south's attempt followed, so the job is south's still.
    ASSERT_TRUE(store_->record(version(radio, VersionKind::Written, 11, 20)));
    EXPECT_TRUE(store_->endJob({queued.id, true, 0, "written late", "bench-north", {}, 1}).value);
    Job retaken = store_->jobsOf(radio).value.at(0);
    EXPECT_EQ(retaken.state, JobState::Taken);
    EXPECT_EQ(retaken.bench, "bench-south");
    ASSERT_EQ(retaken.attempts.size(), 2u);
    EXPECT_EQ(retaken.attempts[0].done, std::optional<bool>(true));

    // South fails: the job waits to be written again, the failure shown;
    // the next take gets it.
    EXPECT_TRUE(
        store_->endJob({queued.id, false, 10, "not confirmed", "bench-south", {}, 2}).value);
    const Job failed = store_->jobsOf(radio).value.at(0);
    EXPECT_TRUE(failed.lastFailed());
    EXPECT_EQ(failed.resultMessage, "not confirmed");
    EXPECT_EQ(serialsOf(store_->jobs(JobState::Failed).value), std::vector<std::string>{radio});
    EXPECT_EQ(store_->addJobs(depot, {job(radio, 4)}).status.failure, ArchiveFailure::Refused);
    const auto third = store_->takeJob(radio, "bench-east", 100ms);
    ASSERT_TRUE(third.value.job);
    EXPECT_EQ(third.value.job->attempt, 3);

    // A lease that runs out frees the job as a release does, for a take or a
    // cancel; the bench that lost it may still say it wrote the radio, and
    // then no bench writes it twice.
    ASSERT_TRUE(test::waitFor([&] { return store_->jobs(JobState::Waiting).value.size() == 2; }));
    ASSERT_TRUE(store_->record(version(radio, VersionKind::Written, 11, 21)));
    EXPECT_TRUE(
        store_->endJob({queued.id, true, 0, "written and verified", "bench-east", {}}).value);
    const Job done = store_->jobsOf(radio).value.at(0);
    EXPECT_EQ(done.state, JobState::Done);
    EXPECT_EQ(done.bench, "bench-east");
    EXPECT_FALSE(store_->takeJob(radio, "bench-south").value.job);
    EXPECT_EQ(store_->takeJob(radio, "bench-south").value.newest->state, JobState::Done);
    const auto gone = store_->takeJob(other, "bench-west", 1ms);
    ASSERT_TRUE(gone.value.job);
    ASSERT_TRUE(test::waitFor([&] { return store_->cancelJobs(other).value == 1; }));
    EXPECT_EQ(store_->takeJob(other, "bench-south").value.newest->state, JobState::Cancelled);
    EXPECT_FALSE(store_->takeJob("12340100999", "bench-south").value.newest);
    EXPECT_EQ(store_->takeJob(radio, "bench-south", 0ms).status.failure, ArchiveFailure::Refused);
}

// Benches that see the same radios at once, each with a connection of its
// own: every job goes to exactly one of them.
TEST_P(StoreTest, RacingBenchesTakeEveryJobExactlyOnce) {
    std::vector<Job> queued;
    for (int i = 0; i < 24; ++i)
        queued.push_back(job("1234020" + std::to_string(1000 + i), i + 2));
    ASSERT_EQ(store_->addJobs(seededImage(3), queued).value, 24);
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
                if (got.value.job) took[std::size_t(b)].push_back(*got.value.job);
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

    // Whose an image is: each radio once, a version of no serial nobody's.
    Version lone = version("", VersionKind::Read, 1, 50);
    ASSERT_TRUE(store_->record(lone));
    EXPECT_EQ(store_->radiosHolding(sha256Hex(v.image)).value,
              std::vector<std::string>{"12340100482"});
    const auto copied = store_->radiosHolding(sha256Hex(test::seededImage(7)));
    ASSERT_TRUE(copied) << copied.status.message;
    ASSERT_EQ(copied.value.size(), 40u);
    EXPECT_EQ(copied.value.front(), "12340101000");
    EXPECT_TRUE(store_->radiosHolding(sha256Hex(test::seededImage(8))).value.empty());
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
        {{"", {}, "ea"}, {"12340100999"}},    // shorter than the index's trigrams
        {{"", {}, "\"north"}, {}},
        {{"", {}, std::string(50000, 'x')}, {}},
        {{"LMR", at(25), "yard"}, {"12340100482"}},
        // Pages of the list.
        {{"", {}, "", 2, 1}, {"12340100999", n2.id}},
        {{"", {}, "", 0, 3}, {n1.id}},
        {{"", {}, "", 1, 0}, {"12340100482"}},
    };
    for (const Case& c : cases) {
        const auto found = store_->radios(c.filter);
        EXPECT_TRUE(found) << found.status.message;
        std::vector<std::string> got;
        for (const RadioSummary& r : found.value)
            got.push_back(r.radio);
        EXPECT_EQ(got, c.radios) << c.filter.model << " " << c.filter.search.substr(0, 20) << " "
                                 << c.filter.limit << "+" << c.filter.offset;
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
    ASSERT_TRUE(theirs.status.heldSince);
    EXPECT_LE(*theirs.status.heldSince, archiveNow());
    EXPECT_TRUE(other->lockRadio("12340100999", "bench-south"));

    mine.value.release();
    EXPECT_TRUE(other->lockRadio("12340100482", "bench-south"));
}

// Opened for reading where there is no archive, a store says so and makes
// none; recording makes one only in a file, setting up anywhere.
TEST_P(StoreTest, OnlyRecordingInAFileOrSettingUpMakesAnArchive) {
    const ArchiveLocation none =
        server() ? ArchiveLocation::parse(server_->newDatabase())
                 : ArchiveLocation::sqliteFile(dir_.file("none/archive.sqlite"));
    const auto there = [&] {
        if (!server()) return std::filesystem::exists(dir_.file("none"));
        return server_->run(test::PostgresServer::databaseOf(none.target()),
                            "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = "
                            "'qx_archive') THEN RAISE EXCEPTION 'made'; END IF; END $$") != "";
    };
    const auto reading = openStore(none, OpenFor::Reading);
    EXPECT_EQ(reading.status.failure, ArchiveFailure::NotFound);
    EXPECT_NE(reading.status.message.find(server() ? "qxr archive init" : "no such file"),
              std::string::npos)
        << reading.status.message;
    EXPECT_FALSE(there());
    const auto recording = openStore(none, OpenFor::Recording);
    EXPECT_EQ(bool(recording), !server()) << recording.status.message;
    EXPECT_EQ(there(), !server());
    EXPECT_TRUE(openStore(none, OpenFor::Setup));
    EXPECT_TRUE(openStore(none, OpenFor::Reading));
}

// The archive takes what a bench could have recorded, by the rules the
// store and the server share, and the newest is the one it took last: a
// bench's time tells what a radio held at a time, never which is the newest.
TEST_P(StoreTest, WhatNoBenchCouldRecordIsRefusedAndTheNewestIsTheLastTaken) {
    const Version read = version("12340100482", VersionKind::Read, 1, 10);
    const Version other = version("12340100999", VersionKind::Read, 2, 11);
    ASSERT_TRUE(store_->record(read));
    ASSERT_TRUE(store_->record(other));

    Version future = version("12340100482", VersionKind::Read, 3, 0);
    future.time = archiveNow() + 1h;
    Version crossed = version("12340100482", VersionKind::Written, 4, 12);
    crossed.replaces = other.id;
    Note noteAhead{"", read.id, archiveNow() + 1h, "", "", "later"};
    stampHere(noteAhead);
    FleetRunRecord runAhead;
    runAhead.time = archiveNow() + 1h;
    stampHere(runAhead);
    struct Case {
        const char* what;
        Archived<bool> result;
        const char* says;
    };
    const Case cases[] = {
        {"a version dated ahead", store_->record(future), "later than the archive's clock"},
        {"a write over another radio", store_->record(crossed), "a version of another radio"},
        {"a note dated ahead", store_->addNote(noteAhead), "later than the archive's clock"},
        {"a fleet run dated ahead", store_->recordFleetRun(runAhead),
         "later than the archive's clock"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.status.failure, ArchiveFailure::Refused) << c.what;
        EXPECT_NE(c.result.status.message.find(c.says), std::string::npos)
            << c.what << ": " << c.result.status.message;
    }
    EXPECT_EQ(count("versions"), 2);
    EXPECT_EQ(count("notes") + count("fleet_runs"), 0);

    // A clock a little ahead is a clock, not a forgery.
    Version skewed = version("12340100482", VersionKind::Backup, 5, 0);
    skewed.time = archiveNow() + 1min;
    ASSERT_TRUE(store_->record(skewed)) << store_->record(skewed).status.message;
    // Sent late from a spool, dated before the others: still the newest.
    const Version late = version("12340100482", VersionKind::Read, 6, 5);
    ASSERT_TRUE(store_->record(late));
    const auto newest = store_->newestVersion("12340100482");
    ASSERT_TRUE(newest && newest.value) << newest.status.message;
    EXPECT_EQ(newest.value->id, late.id);
    EXPECT_EQ(newest.value->number, 3);
    EXPECT_EQ(newest.value->time, late.time);
    EXPECT_EQ(store_->versionCount("12340100482").value, 3);
    EXPECT_EQ(store_->versionCount("12340100000").value, 0);
    EXPECT_FALSE(store_->newestVersion("12340100000").value);
    struct Wanted {
        VersionWanted wanted;
        const Version* expected;
        int number;
    };
    const Wanted wanted[] = {
        {{"12340100482", 0, {}}, &late, 3},
        {{"12340100482", 2, {}}, &skewed, 2},
        {{"12340100482", 0, at(7)}, &late, 3},    // dated before, taken last
        {{"12340100482", 0, at(4)}, nullptr, 0},  // nothing dated so early
        // The radio as it was then: the one made last by then, however
        // late it came.
        {{"12340100482", 0, at(60)}, &read, 1},
    };
    for (const Wanted& w : wanted) {
        const auto got = store_->get(w.wanted);
        if (!w.expected) {
            EXPECT_EQ(got.status.failure, ArchiveFailure::NotFound);
            continue;
        }
        ASSERT_TRUE(got) << got.status.message;
        EXPECT_EQ(got.value.entry.id, w.expected->id);
        EXPECT_EQ(got.value.entry.number, w.number);
        EXPECT_EQ(got.value.image, w.expected->image);
    }
    const auto listed = store_->radios({});
    ASSERT_EQ(listed.value.size(), 2u);
    EXPECT_EQ(listed.value[0].radio, "12340100482");
    EXPECT_EQ(listed.value[0].versions, 3);
    EXPECT_EQ(listed.value[0].newest, skewed.time);
    EXPECT_EQ(listed.value[0].lastRead, skewed.time);
}

// A technician stores other content under the SHA-256 of an image before
// any bench did: the genuine record that brings the image keeps a sound
// copy of its own beside, and the image comes back exact. A record whose
// image cannot be kept sound says so and is not kept.
TEST_P(StoreTest, ContentStoredUnderAnotherImagesKeyNeverMakesARecordUnreadable) {
    const auto forge = [&](const std::vector<std::uint8_t>& image) {
        const StoredImage other = storeImage(seededImage(99));
        std::string hex;
        for (std::uint8_t b : other.compressed) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        const std::string sha = sha256Hex(image), size = std::to_string(image.size());
        return asTechnician(server() ? "SELECT * FROM {S}keep_image('" + sha + "', " + size +
                                           ", '\\x" + hex + "'::bytea)"
                                     : "INSERT INTO images (sha256, size, zstd) VALUES ('" + sha +
                                           "', " + size + ", X'" + hex + "')");
    };
    const Version genuine = version("12340100482", VersionKind::Read, 1, 0);
    ASSERT_EQ(forge(genuine.image), "");
    const auto recorded = store_->record(genuine);
    ASSERT_TRUE(recorded && recorded.value) << recorded.status.message;
    ASSERT_TRUE(store_->record(version("12340100999", VersionKind::Written, 1, 1)));
    for (const char* radio : {"12340100482", "12340100999"}) {
        const auto got = store_->get({radio, 0, {}});
        ASSERT_TRUE(got) << got.status.message;
        EXPECT_EQ(got.value.image, genuine.image);
    }
    EXPECT_EQ(count("image_copies"), 1);

    // Every copy the store adds comes out spoilt.
    sql().script(server() ? "CREATE FUNCTION public.spoil() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN UPDATE qx_archive.image_copies SET zstd = '\\x00' "
                            "WHERE seq = NEW.seq; RETURN NULL; END $$; "
                            "CREATE TRIGGER spoil AFTER INSERT ON qx_archive.image_copies "
                            "FOR EACH ROW EXECUTE FUNCTION public.spoil()"
                          : "CREATE TRIGGER spoil AFTER INSERT ON image_copies BEGIN "
                            "UPDATE image_copies SET zstd = X'00' WHERE seq = new.seq; END");
    const Version lost = version("12340100777", VersionKind::Read, 2, 2);
    ASSERT_EQ(forge(lost.image), "");
    const auto refused = store_->record(lost);
    EXPECT_EQ(refused.status.failure, ArchiveFailure::Failed);
    EXPECT_NE(refused.status.message.find("could not be kept sound"), std::string::npos)
        << refused.status.message;
    EXPECT_TRUE(store_->history("12340100777").value.empty());
}

// Two programs on one archive: while one holds a radio the other is told
// which bench and since when; a program that ended without releasing it
// leaves it to be taken over.
TEST_P(StoreTest, AWriteLockHoldsAcrossProcessesAndOneLeftByAProcessGoneIsTakenOver) {
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        auto opened = openStore(location_);
        char said = 'n';
        Archived<RadioLock> held;
        if (opened) held = opened.value->lockRadio("12340100482", "bench-south");
        if (held) said = 'y';
        (void)!::write(told[1], &said, 1);
        for (;;)
            ::pause();
    }
    ::close(told[1]);
    char said = 0;
    ASSERT_EQ(::read(told[0], &said, 1), 1);
    ::close(told[0]);
    const auto refused = store_->lockRadio("12340100482", "bench-north");
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ASSERT_EQ(said, 'y');
    EXPECT_EQ(refused.status.failure, ArchiveFailure::Held);
    EXPECT_EQ(refused.status.holder, "bench-south");
    ASSERT_TRUE(refused.status.heldSince);
    EXPECT_LE(*refused.status.heldSince, archiveNow());

    Archived<RadioLock> mine;
    EXPECT_TRUE(test::waitFor([&] {
        mine = store_->lockRadio("12340100482", "bench-north");
        return bool(mine);
    })) << mine.status.message;
    EXPECT_EQ(open()->lockRadio("12340100482", "bench-east").status.holder, "bench-north");
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

// The archive's times are read only in the one form it writes, and only as
// moments that exist.
TEST(ArchiveTime, OnlyTheExactFormOfARealMomentIsRead) {
    const ArchiveTime moment = at(3) + 123ms;
    EXPECT_EQ(parseArchiveTime(archiveTimeText(moment)), moment);
    EXPECT_EQ(parseArchiveTime("2024-02-29T23:59:59.999Z"),
              std::chrono::sys_days(std::chrono::year(2024) / 3 / 1) - 1ms);
    for (const char* refused :
         {"2026-02-30T00:00:00.000Z", "2026-03-14T10:22:33.5Z", "2026-03-14T24:00:00.000Z",
          "2026-03-14T10:60:00.000Z", "2026-13-01T00:00:00.000Z", "2026-03-14 10:22:33.123Z",
          "2026-03-14T10:22:33.123", "+026-03-14T10:22:33.123Z", ""})
        EXPECT_FALSE(parseArchiveTime(refused)) << refused;
}

}  // namespace
}  // namespace qx
