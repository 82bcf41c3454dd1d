#include "archive/Schema.h"

#include <gtest/gtest.h>

#include "archive/ArchiveLocation.h"
#include "archive/SqlStore.h"
#include "archive/StoredImage.h"
#include "common/Sha256.h"
#include "support/PostgresServer.h"

namespace qx {
namespace {

using namespace std::chrono_literals;

Version versionOf(const std::string& serial, VersionKind kind, std::uint8_t fill) {
    Version v;
    v.serial = serial;
    v.model = "LMR";
    v.kind = kind;
    v.image = std::vector<std::uint8_t>(512, fill);
    v.time = archiveNow() - 1h;
    v.bench = "bench-1";
    stampHere(v);
    return v;
}

Job jobOf(const std::string& serial) {
    Job j;
    j.id = newRecordId();
    j.serial = serial;
    j.templateName = "depot.dat";
    j.tableText = "serial\n" + serial;
    return j;
}

std::unique_ptr<Store> opened(const std::string& conninfo, OpenFor purpose = OpenFor::Recording) {
    auto store = openStore(ArchiveLocation::parse(conninfo), purpose);
    EXPECT_TRUE(store) << store.status.message;
    return std::move(store.value);
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// A technician reads the whole archive and writes only through its
// functions, which take what a bench could have recorded and nothing else:
// whatever a login of the technicians' role sends by plain libpq, the
// archive keeps its history, and hands out the genuine newest.
TEST(ArchiveSchema, ATechnicianCanNeitherForgeNorRewriteHistory) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string db = test::PostgresServer::databaseOf(server->newArchive());
    const std::string tech = server->login("tech1", kTechnicianRole);
    const std::string forger = server->login("forger", kTechnicianRole);
    const auto bench = opened(server->conninfo(db, tech));
    ASSERT_TRUE(bench);
    Store& store = *bench;
    EXPECT_EQ(store.schemaVersion(), kSchemaVersion);

    const Version read = versionOf("12340100482", VersionKind::Read, 1);
    const Version other = versionOf("12340100999", VersionKind::Read, 2);
    ASSERT_TRUE(store.record(read)) << store.record(read).status.message;
    ASSERT_TRUE(store.record(other));
    const Job done = jobOf("12340100482"), taken = jobOf("12340100483"),
              waiting = jobOf("12340100484");
    ASSERT_EQ(store.addJobs(read.image, {done, taken, waiting}).value, 3);
    ASSERT_TRUE(store.takeJob("12340100482", "bench-1").value.job);
    ASSERT_TRUE(store.takeJob("12340100483", "bench-1").value.job);
    Version written = versionOf("12340100482", VersionKind::Written, 1);
    written.replaces = read.id;
    ASSERT_TRUE(store.record(written));
    ASSERT_TRUE(store.endJob({done.id, true, 0, "written", "bench-1", {}}).value);
    EXPECT_TRUE(store.lockRadio("12340100482", "bench-1"));
    // The login, not what the program claims, is who recorded it.
    EXPECT_EQ(store.history("12340100482").value.at(0).user, tech);

    const std::string now = quoted(archiveTimeText(archiveNow()));
    const std::string sha = quoted(sha256Hex(read.image));
    const std::string recordVersion =
        "SELECT * FROM qx_archive.record_version('forged', '12340100482', 'LMR', 'written', " +
        sha + ", ";
    struct Forgery {
        const char* what;
        std::string sql;
        const char* refusal;  // what the server says
    };
    std::vector<Forgery> forgeries = {
        {"a version dated 2099 under another bench and user",
         "INSERT INTO qx_archive.versions (id, radio, serial, model, kind, image_sha256, "
         "recorded_at, bench, user_name, port, program_version, result_code, result_message, "
         "replaces, fleet_run, channel_names) VALUES ('forged', '12340100482', '12340100482', "
         "'LMR', 'written', " +
             sha + ", '2099-01-01T00:00:00.000Z', 'bench-9', 'tech1', '', '', 0, '', '', '', '')",
         "permission denied"},
        {"an attempt at a waiting job",
         "INSERT INTO qx_archive.job_attempts (id, job_id, attempt, taken_at, bench, user_name, "
         "lease_until) VALUES ('x', " +
             quoted(waiting.id) + ", 1, " + now + ", 'bench-9', 'forger', " + now + ")",
         "permission denied"},
        {"a waiting job's end, done with nothing written",
         "INSERT INTO qx_archive.job_results (attempt_id, done, result_code, result_message, "
         "ended_at, bench, user_name) VALUES (" +
             quoted(taken.id + "/1") + ", 1, 0, 'done', " + now + ", 'bench-9', 'forger')",
         "permission denied"},
        {"a release stamped as another login",
         "INSERT INTO qx_archive.job_releases (attempt_id, released_at, bench, user_name, why) "
         "VALUES (" +
             quoted(taken.id + "/1") + ", " + now + ", 'bench-1', 'tech1', 'gone')",
         "permission denied"},
        {"a lease renewed as another login",
         "INSERT INTO qx_archive.job_renewals (attempt_id, renewed_at, lease_until, bench, "
         "user_name) VALUES (" +
             quoted(taken.id + "/1") + ", " + now +
             ", '2099-01-01T00:00:00.000Z', 'bench-1', "
             "'tech1')",
         "permission denied"},
        {"a lease renewed through the archive by a login that did not take it",
         "SELECT * FROM qx_archive.renew_lease(" + quoted(taken.id) +
             ", 'bench-1', 'tech1', 60000)",
         "taken by tech1 at bench bench-1"},
        {"a waiting job ended done through the archive",
         "SELECT * FROM qx_archive.end_job(" + quoted(waiting.id) + ", 1, 0, 'done', '', " + now +
             ", '', 0)",
         "was never taken"},
        {"the end of a job another login took",
         "SELECT * FROM qx_archive.end_job(" + quoted(taken.id) + ", 0, 1, 'failed', 'bench-1', " +
             now + ", 'tech1', 1)",
         "taken by tech1"},
        {"the end of a job another login took, naming no attempt",
         "SELECT * FROM qx_archive.end_job(" + quoted(taken.id) + ", 0, 1, 'failed', 'bench-1', " +
             now + ", 'tech1', 0)",
         "taken by tech1"},
        {"a job taken and ended done with nothing written",
         "SELECT * FROM qx_archive.take_job('12340100484', 'bench-9', '', 60000); "
         "SELECT * FROM qx_archive.end_job(" +
             quoted(waiting.id) + ", 1, 0, 'done', 'bench-9', " + now + ", '', 1)",
         "no written version"},
        {"a version dated 2099 through the archive",
         recordVersion + "'2099-01-01T00:00:00.000Z', 'bench-1', '', '', '', 0, '', '', '', '')",
         "later than the archive's clock"},
        {"a version dated on no day",
         recordVersion + "'2026-02-30T00:00:00.000Z', 'bench-1', '', '', '', 0, '', '', '', '')",
         "out of range"},
        {"a version over another radio's",
         recordVersion + now + ", 'bench-1', '', '', '', 0, '', " + quoted(other.id) + ", '', '')",
         "a version of another radio"},
        {"a note dated 2099",
         "SELECT * FROM qx_archive.add_note('forged', " + quoted(read.id) +
             ", '2099-01-01T00:00:00.000Z', 'bench-1', '', 'x')",
         "later than the archive's clock"},
        {"another bench's lock taken over",
         "INSERT INTO qx_archive.radio_locks (serial, bench, since) VALUES ('12340100999', "
         "'bench-9', " +
             now + ")",
         "permission denied"},
    };
    const std::pair<const char*, const char*> columns[] = {
        {"schema_version", "version"}, {"images", "size"},
        {"image_copies", "size"},      {"fleet_runs", "bench"},
        {"versions", "bench"},         {"notes", "bench"},
        {"radio_locks", "bench"},      {"radios", "port"},
        {"radio_texts", "text"},       {"jobs", "serial"},
        {"job_attempts", "bench"},     {"job_renewals", "bench"},
        {"job_results", "bench"},      {"job_releases", "bench"},
        {"job_cancels", "bench"},
    };
    for (const auto& [table, column] : columns) {
        forgeries.push_back(
            {"a row changed",
             "UPDATE qx_archive." + std::string(table) + " SET " + column + " = " + column,
             "permission denied"});
        forgeries.push_back(
            {"a row removed", "DELETE FROM qx_archive." + std::string(table), "permission denied"});
    }
    for (const Forgery& f : forgeries) {
        const std::string said = server->run(db, f.sql, forger);
        EXPECT_NE(said.find(f.refusal), std::string::npos) << f.what << ": " << said;
    }

    const auto newest = store.get({"12340100482", 0, {}});
    ASSERT_TRUE(newest) << newest.status.message;
    EXPECT_EQ(newest.value.entry.id, written.id);
    EXPECT_EQ(store.history("12340100482").value.size(), 2u);
    EXPECT_EQ(store.jobs(JobState::Waiting).value.at(0).id, waiting.id);
    EXPECT_EQ(store.jobs(JobState::Done).value.at(0).id, done.id);
    EXPECT_EQ(store.jobs(JobState::Taken).value.at(0).id, taken.id);

    // Any technician may release a job, and the server says who did,
    // whatever login the call names.
    EXPECT_EQ(server->run(db,
                          "SELECT * FROM qx_archive.release_jobs('12340100483', 'bench gone', "
                          "'bench-9', 'tech1')",
                          forger),
              "");
    const auto released = store.jobsOf("12340100483");
    ASSERT_TRUE(released) << released.status.message;
    const JobAttempt& attempt = released.value.at(0).attempts.at(0);
    ASSERT_TRUE(attempt.released);
    EXPECT_EQ(attempt.releasedBy, forger);
    EXPECT_EQ(attempt.releasedOn, "bench-9");
    EXPECT_EQ(attempt.releaseWhy, "bench gone");
    EXPECT_EQ(released.value.at(0).state, JobState::Waiting);
}

// A login whose own schema comes first in the server's search path still
// records into the shop's archive and reads it: it never gets a private one.
TEST(ArchiveSchema, ALoginWithASchemaOfItsOwnRecordsIntoTheShopsArchive) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string admin = server->newArchive();
    const std::string db = test::PostgresServer::databaseOf(admin);
    const Version shops = versionOf("12340100482", VersionKind::Read, 1);
    {
        const auto store = opened(admin);
        ASSERT_TRUE(store && store->record(shops));
        ASSERT_EQ(store->addJobs(shops.image, {jobOf("12340100482")}).value, 1);
    }
    const std::string tech = server->login("tech2", kTechnicianRole);
    ASSERT_EQ(server->run(db, "CREATE SCHEMA tech2 AUTHORIZATION tech2"), "");

    const auto store = opened(server->conninfo(db, tech));
    ASSERT_TRUE(store);
    const auto radios = store->radios({});
    ASSERT_EQ(radios.value.size(), 1u) << radios.status.message;
    EXPECT_EQ(radios.value[0].radio, "12340100482");
    ASSERT_TRUE(store->takeJob("12340100482", "bench-2").value.job);
    const Version mine = versionOf("12340100482", VersionKind::Written, 1);
    ASSERT_TRUE(store->record(mine)) << store->record(mine).status.message;
    const auto history = opened(admin)->history("12340100482");
    ASSERT_EQ(history.value.size(), 2u);
    EXPECT_EQ(history.value[1].user, tech);

    SqlConnection& sql = dynamic_cast<SqlStore&>(*store).connection();
    EXPECT_EQ(sql.query("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = 'tech2'")
                  .at(0)
                  .at(0),
              "0");
    EXPECT_NE(
        server
            ->run(db, "UPDATE qx_archive.versions SET bench = 'x' WHERE user_name = 'tech2'", tech)
            .find("permission denied"),
        std::string::npos);
}

// A program recording or reading on a server makes nothing there: where
// there is no archive, or an older one, it says who makes or brings it
// forward and stops. The administrator's setting up brings an archive of
// schema 3 (as that version's SQL left it, in the public schema) into the
// archive's schema, and technicians then go on as before.
TEST(ArchiveSchema, OnlyTheAdministratorMakesOrBringsForwardAServersArchive) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string tech = server->login("tech3", kTechnicianRole);
    const std::string db = test::PostgresServer::databaseOf(server->newDatabase());
    // The shop's administrator: no superuser, a login in the administrator
    // role, which a superuser once let make the archive's schema.
    const std::string admin = server->conninfo(db, server->login("shopadmin", kAdministratorRole));
    ASSERT_EQ(server->run(db, "GRANT CREATE ON DATABASE " + db + " TO " + kAdministratorRole), "");
    const auto schemaThere = [&] {
        auto store = openStore(ArchiveLocation::parse(admin), OpenFor::Reading);
        return store.status.failure != ArchiveFailure::NotFound;
    };
    for (const OpenFor purpose : {OpenFor::Reading, OpenFor::Recording}) {
        const auto none = openStore(ArchiveLocation::parse(server->conninfo(db, tech)), purpose);
        EXPECT_EQ(none.status.failure, ArchiveFailure::NotFound);
        EXPECT_NE(none.status.message.find("qxr archive init"), std::string::npos)
            << none.status.message;
        EXPECT_EQ(none.status.message.find("ERROR"), std::string::npos) << none.status.message;
    }
    EXPECT_FALSE(schemaThere());

    // The server as the SQL of schema 3 left it.
    std::string old =
        "CREATE TABLE schema_version (version INTEGER NOT NULL); "
        "INSERT INTO schema_version (version) VALUES (3);";
    for (int m = 1; m <= 3; ++m)
        for (const std::string& s : migrationStatements(m, SqlDialect::Postgres))
            old += s + ";";
    const StoredImage image = storeImage(std::vector<std::uint8_t>(512, 7));
    std::string hex;
    for (std::uint8_t b : image.compressed) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    old += "INSERT INTO images VALUES ('" + image.sha256 + "', 512, '\\x" + hex +
           "'); INSERT INTO versions (id, radio, serial, model, kind, image_sha256, recorded_at, "
           "bench, user_name, port, program_version, result_code, result_message, replaces, "
           "fleet_run, channel_names) VALUES ('kept', '12340100482', '12340100482', 'LMR', "
           "'read', '" +
           image.sha256 +
           "', '2026-01-05T10:00:00.000Z', 'bench-1', 'tech3', '', '', 0, '', '', '', 'DEPOT');";
    for (const char* t : {"schema_version", "images", "fleet_runs", "versions", "notes",
                          "radio_locks", "radio_search", "jobs", "job_claims", "job_ends"}) {
        old += "ALTER TABLE " + std::string(t) + " OWNER TO " + kAdministratorRole + "; ";
        old += "GRANT SELECT, INSERT ON " + std::string(t) + " TO " + kTechnicianRole + "; ";
    }
    ASSERT_EQ(server->run(db, old), "");

    const ArchiveLocation asTechnician = ArchiveLocation::parse(server->conninfo(db, tech));
    for (const OpenFor purpose : {OpenFor::Reading, OpenFor::Recording, OpenFor::Setup}) {
        const auto refused = openStore(asTechnician, purpose);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.status.message.find(purpose == OpenFor::Setup ? "administrator"
                                                                        : "schema version 3"),
                  std::string::npos)
            << refused.status.message;
        EXPECT_NE(refused.status.message.find("qxr archive init"), std::string::npos)
            << refused.status.message;
    }
    EXPECT_EQ(server->run(db, "SELECT 1 FROM versions"), "");  // left where it was

    const auto setUp = opened(admin, OpenFor::Setup);
    ASSERT_TRUE(setUp);
    EXPECT_EQ(setUp->schemaVersion(), kSchemaVersion);
    // Set up again later, the right on the database taken back.
    ASSERT_EQ(server->run(db, "REVOKE CREATE ON DATABASE " + db + " FROM " + kAdministratorRole),
              "");
    EXPECT_TRUE(opened(admin, OpenFor::Setup));
    const auto store = opened(server->conninfo(db, tech));
    ASSERT_TRUE(store);
    const auto kept = store->get({"12340100482", 0, {}});
    ASSERT_TRUE(kept) << kept.status.message;
    EXPECT_EQ(kept.value.entry.id, "kept");
    EXPECT_EQ(kept.value.image, std::vector<std::uint8_t>(512, 7));
    EXPECT_EQ(store->radios({"", {}, "depot"}).value.size(), 1u);
    ASSERT_TRUE(store->record(versionOf("12340100482", VersionKind::Read, 8)));
    SqlConnection& sql = dynamic_cast<SqlStore&>(*store).connection();
    EXPECT_EQ(sql.query("SELECT tableowner FROM pg_catalog.pg_tables WHERE schemaname = "
                        "'qx_archive' AND tablename = 'radio_texts'")
                  .at(0)
                  .at(0),
              kAdministratorRole);
    // The rights schema 3 gave technicians went with it.
    EXPECT_NE(server
                  ->run(db,
                        "INSERT INTO qx_archive.notes (id, version_id, recorded_at, bench, "
                        "user_name, text) VALUES ('n', 'kept', '', '', '', '')",
                        tech)
                  .find("permission denied"),
              std::string::npos);
}

// The SQL an administrator runs sets up any new database of the server,
// the roles made by the first and found by the next; a database that holds
// an archive already is left as it is, with why.
TEST(ArchiveSchema, ThePrintedSqlSetsUpEachNewDatabaseOfAServer) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string tech = server->login("tech4", kTechnicianRole);
    std::vector<std::string> databases;
    for (int i = 0; i < 2; ++i) {
        databases.push_back(test::PostgresServer::databaseOf(server->newDatabase()));
        ASSERT_EQ(server->run(databases.back(), initSql()), "");
        const auto store = opened(server->conninfo(databases.back(), tech));
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->record(versionOf("12340100482", VersionKind::Read, std::uint8_t(i))));
    }
    EXPECT_NE(server->run(databases[0], initSql()).find("holds an archive already"),
              std::string::npos);
    EXPECT_EQ(opened(server->conninfo(databases[0], tech))->history("12340100482").value.size(),
              1u);
    // Set up by a technician, an archive of this version has nothing to do.
    EXPECT_TRUE(opened(server->conninfo(databases[1], tech), OpenFor::Setup));
}

TEST(ArchiveLocation, TakesFilesAndServersButNoPassword) {
    struct Case {
        const char* text;
        bool valid;
        ArchiveLocation::Kind kind;
        const char* described;  // part of describe(), or of the error
    };
    const Case cases[] = {
        {"sqlite:/srv/qx/archive.sqlite", true, ArchiveLocation::Kind::Sqlite,
         "SQLite file /srv/qx/archive.sqlite"},
        {"postgresql://shop-server/radios?sslmode=verify-full", true,
         ArchiveLocation::Kind::Postgres, "host=shop-server dbname=radios"},
        {"host=/run/postgresql dbname=radios user=tech1", true, ArchiveLocation::Kind::Postgres,
         "user=tech1"},
        {"postgresql://tech1:secret@shop-server/radios", false, {}, "~/.pgpass"},
        {"host=shop-server password=secret", false, {}, "~/.pgpass"},
        {"host=shop-server nonsense=1", false, {}, "not a PostgreSQL connection string"},
        {"/srv/qx/archive.sqlite", false, {}, "sqlite:PATH"},
        {"sqlite:", false, {}, "names no file"},
    };
    for (const Case& c : cases) {
        std::string error;
        const ArchiveLocation l = ArchiveLocation::parse(c.text, &error);
        EXPECT_EQ(l.valid(), c.valid) << c.text;
        const std::string said = c.valid ? l.describe() : error;
        EXPECT_NE(said.find(c.described), std::string::npos) << c.text << ": " << said;
        EXPECT_EQ(said.find("secret"), std::string::npos) << c.text << ": " << said;
        if (c.valid) {
            EXPECT_EQ(l.kind(), c.kind) << c.text;
        }
    }
    const ArchiveLocation byDefault = ArchiveLocation::parse("");
    EXPECT_TRUE(byDefault.valid());
    EXPECT_EQ(byDefault.target(), defaultArchivePath());
}

}  // namespace
}  // namespace qx
