#include "archive/Schema.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "archive/ArchiveLocation.h"
#include "archive/SqlStore.h"
#include "support/PostgresServer.h"

namespace qx {
namespace {

// The SQL an administrator runs makes a server the program opens as a
// technician without migrating, and on which a technician adds and reads
// but can neither change nor remove a record.
TEST(ArchiveSchema, TechniciansAddAndReadButNeverChangeOrRemove) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string admin = server->newDatabase();
    PGconn* conn = PQconnectdb(admin.c_str());
    const std::string sql = initSql() + "CREATE ROLE tech1 LOGIN IN ROLE " + kTechnicianRole + ";";
    PGresult* r = PQexec(conn, sql.c_str());
    ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);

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

    SqlConnection& db = dynamic_cast<SqlStore&>(store).connection();
    for (const char* forbidden :
         {"UPDATE versions SET bench = 'x'", "DELETE FROM versions", "DELETE FROM images",
          "UPDATE images SET size = 0", "UPDATE schema_version SET version = 9",
          "DELETE FROM radio_search"}) {
        try {
            db.execute(forbidden);
            ADD_FAILURE() << forbidden << " was let through";
        } catch (const SqlError& e) {
            EXPECT_NE(std::string(e.what()).find("permission denied"), std::string::npos)
                << forbidden << ": " << e.what();
        }
    }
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
