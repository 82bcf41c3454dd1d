#include "archive/Schema.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "archive/ArchiveLocation.h"
#include "archive/SqlStore.h"
#include "support/PostgresServer.h"

namespace qx {
namespace {

// A database of the server set up with the SQL an administrator runs, and a
// technician's login; its connection string as the superuser, empty when the
// SQL failed. The roles belong to the whole server: the first database
// makes them.
std::string setUpAsAdministrator(test::PostgresServer& server, const std::string& technician,
                                 const std::string& after = "") {
    std::string sql = initSql();
    for (const std::string role : {kAdministratorRole, kTechnicianRole}) {
        const std::string create = "CREATE ROLE " + role + " NOLOGIN;";
        const auto at = sql.find(create);
        if (at != std::string::npos)
            sql.replace(
                at, create.size(),
                "DO $$ BEGIN " + create + " EXCEPTION WHEN duplicate_object THEN NULL; END $$;");
    }
    sql += "CREATE ROLE " + technician + " LOGIN IN ROLE " + kTechnicianRole + ";" + after;
    const std::string admin = server.newDatabase();
    PGconn* conn = PQconnectdb(admin.c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!done) ADD_FAILURE() << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    return done ? admin : std::string();
}

// The SQL an administrator runs makes a server the program opens as a
// technician without migrating, and on which a technician adds and reads
// but can neither change nor remove a record.
TEST(ArchiveSchema, TechniciansAddAndReadButNeverChangeOrRemove) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string admin = setUpAsAdministrator(*server, "tech1");
    ASSERT_FALSE(admin.empty());

    const std::string dbname = admin.substr(admin.rfind('=') + 1);
    auto opened = openStore(ArchiveLocation::parse(server->conninfo(dbname, "tech1")));
    ASSERT_TRUE(opened) << opened.status.message;
    Store& store = *opened.value;
    EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
    Version v;
    v.serial = "12340100482";
    v.image = {1, 2, 3};
    stampHere(v);
    ASSERT_TRUE(store.record(v)) << store.record(v).status.message;
    EXPECT_EQ(store.history("12340100482").value.size(), 1u);
    EXPECT_TRUE(store.lockRadio("12340100482", "bench-1"));
    Job job;
    job.id = newRecordId();
    job.serial = "12340100482";
    job.tableText = "serial\n12340100482";
    ASSERT_EQ(store.addJobs(v.image, {job}).value, 1);
    ASSERT_TRUE(store.takeJob("12340100482", "bench-1").value);
    EXPECT_TRUE(store.endJob({job.id, true, 0, "written", {}, {}}).value);

    SqlConnection& db = dynamic_cast<SqlStore&>(store).connection();
    for (const char* forbidden :
         {"UPDATE versions SET bench = 'x'", "DELETE FROM versions", "DELETE FROM images",
          "UPDATE images SET size = 0", "UPDATE schema_version SET version = 9",
          "DELETE FROM radio_search", "UPDATE jobs SET serial = 'x'", "DELETE FROM job_claims",
          "UPDATE job_ends SET done = 0"}) {
        try {
            db.execute(forbidden);
            ADD_FAILURE() << forbidden << " was let through";
        } catch (const SqlError& e) {
            EXPECT_NE(std::string(e.what()).find("permission denied"), std::string::npos)
                << forbidden << ": " << e.what();
        }
    }
}

// A server made by the first program's SQL, where technicians may not
// create tables: the first technician is told who brings it forward, and
// after the administrator opened it, the new table is theirs as the others.
TEST(ArchiveSchema, AServerOfTheFirstSchemaIsBroughtForwardByItsAdministrator) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string admin =
        setUpAsAdministrator(*server, "tech2",
                             "DROP TABLE job_ends, job_claims, jobs, radio_search; "
                             "UPDATE schema_version SET version = 1;");
    ASSERT_FALSE(admin.empty());
    const std::string dbname = admin.substr(admin.rfind('=') + 1);
    const ArchiveLocation asTechnician = ArchiveLocation::parse(server->conninfo(dbname, "tech2"));

    const auto refused = openStore(asTechnician);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.status.message.find("schema version 1"), std::string::npos)
        << refused.status.message;
    EXPECT_NE(refused.status.message.find("administrator"), std::string::npos);

    ASSERT_TRUE(openStore(ArchiveLocation::parse(admin)));
    auto opened = openStore(asTechnician);
    ASSERT_TRUE(opened) << opened.status.message;
    Store& store = *opened.value;
    EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
    Version v;
    v.serial = "12340100482";
    v.image = {1, 2, 3};
    v.channelNames = "NORTH DEPOT";
    stampHere(v);
    ASSERT_TRUE(store.record(v)) << store.record(v).status.message;
    EXPECT_EQ(store.radios({"", {}, "depot"}).value.size(), 1u);
    SqlConnection& db = dynamic_cast<SqlStore&>(store).connection();
    EXPECT_EQ(
        db.query("SELECT tableowner FROM pg_tables WHERE tablename = 'radio_search'").at(0).at(0),
        kAdministratorRole);
    EXPECT_THROW(db.execute("DELETE FROM radio_search"), SqlError);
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
