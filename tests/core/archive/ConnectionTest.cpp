// The archive's connections: a stop that ends any wait on a server or file
// that does not answer, the options every connection is made with, files a
// power cut leaves whole and no one else reads, and locations that never
// show a password.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "archive/ArchiveLocation.h"
#include "archive/PostgresConnection.h"
#include "archive/Spool.h"
#include "archive/SqliteConnection.h"
#include "archive/StopSignal.h"
#include "archive/Store.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using namespace std::chrono_literals;

const auto* const kConnectionTestServer =
    ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment);

// Longer than a stop ever takes, shorter than any time-out of the
// connections themselves: the limit tells a stop that worked from a wait that
// ended by its own time-out or not at all.
constexpr auto kPromptly = 5s;

// Runs `work` on a thread of its own, stops it a moment later, and says
// whether it ended promptly after the stop, failing as stopped. `release`
// ends the wait otherwise, so that a stop that failed leaves no thread
// waiting for good.
void expectEndsAtStop(StopSignal& stop, std::function<void()> work, std::function<void()> release) {
    std::future<void> running = std::async(std::launch::async, std::move(work));
    // Time to be waiting on the server or the file.
    EXPECT_EQ(running.wait_for(200ms), std::future_status::timeout) << "it waits";
    stop.stop();
    const bool ended = running.wait_for(kPromptly) == std::future_status::ready;
    if (!ended) release();
    ASSERT_TRUE(ended) << "it ends at the stop";
    try {
        running.get();
        ADD_FAILURE() << "it succeeded";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.unreachable) << e.what();
        EXPECT_NE(std::string(e.what()).find("stopped"), std::string::npos) << e.what();
    }
}

// Thaws the server when it goes out of scope, so that a failed test leaves no
// thread waiting on it for good.
struct Thawing {
    test::PostgresServer& server;
    ~Thawing() { server.thaw(); }
};

Version aVersion() {
    Version v;
    v.serial = "12340100482";
    v.image = {1, 2, 3};
    stampHere(v);
    return v;
}

TEST(ArchiveConnection, AStopEndsAConnectionToAServerThatDoesNotAnswer) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string conninfo = server->newDatabase();

    {
        auto stop = std::make_shared<StopSignal>();
        std::string why;
        std::future<std::unique_ptr<SqlConnection>> connecting;
        const Thawing thawing{*server};
        ASSERT_TRUE(server->freeze());
        connecting = std::async(std::launch::async, [&] {
            return connectPostgres(conninfo, "the test's", stop, &why);
        });
        EXPECT_EQ(connecting.wait_for(200ms), std::future_status::timeout) << "it waits";
        stop->stop();
        ASSERT_EQ(connecting.wait_for(kPromptly), std::future_status::ready);
        EXPECT_FALSE(connecting.get());
        EXPECT_NE(why.find("cannot reach the archive (the test's): stopped"), std::string::npos)
            << why;
    }
    {
        // A statement under way when the server stops answering.
        auto stop = std::make_shared<StopSignal>();
        std::string why;
        const std::shared_ptr<SqlConnection> db = connectPostgres(conninfo, "", stop, &why);
        ASSERT_TRUE(db) << why;
        db->script("CREATE TABLE t (n INTEGER)");
        const Thawing thawing{*server};
        ASSERT_TRUE(server->freeze());
        expectEndsAtStop(
            *stop, [db] { db->execute("INSERT INTO t (n) VALUES ($1)", {std::int64_t{1}}); },
            [&] { server->thaw(); });
        // Left halfway through talking to the server, it takes no more.
        EXPECT_THROW(db->query("SELECT COUNT(*) FROM t"), SqlError);
    }
    // The server back, a new connection works.
    std::string why;
    const auto db = connectPostgres(conninfo, "", std::make_shared<StopSignal>(), &why);
    ASSERT_TRUE(db) << why;
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM t").at(0).at(0), "0");
}

TEST(ArchiveConnection, AStopEndsAWaitForAnotherWritersLockAndALongStatement) {
    test::TempDir dir;
    const std::string file = dir.file("archive.sqlite");
    std::string why;
    const auto holder = connectSqlite(file, true, nullptr, &why);
    ASSERT_TRUE(holder) << why;
    holder->script("CREATE TABLE t (n INTEGER)");

    struct Case {
        const char* what;
        std::function<void(SqlConnection&)> work;
        bool locked;  // the other connection holds the write lock meanwhile
    };
    const Case cases[] = {
        {"a write waiting for the lock",
         [](SqlConnection& db) { db.execute("INSERT INTO t (n) VALUES ($1)", {std::int64_t{1}}); },
         true},
        {"a statement that runs long",
         [](SqlConnection& db) {
             db.query(
                 "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                 "WHERE n < 1000000000) SELECT COUNT(*) FROM c");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stop = std::make_shared<StopSignal>();
        const std::shared_ptr<SqlConnection> db = connectSqlite(file, false, stop, &why);
        ASSERT_TRUE(db) << why;
        if (c.locked) holder->beginWrite();
        const auto release = [&] {
            try {
                holder->script("ROLLBACK");
            } catch (const SqlError&) {
                // Not locked, or released already.
            }
        };
        expectEndsAtStop(
            *stop, [&] { c.work(*db); }, release);
        release();
        EXPECT_THROW(db->query("SELECT COUNT(*) FROM t"), SqlError) << "stopped for good";
    }
    EXPECT_FALSE(connectSqlite(
        file, false,
        [] {
            auto s = std::make_shared<StopSignal>();
            s->stop();
            return s;
        }(),
        &why))
        << "a stop given before";
}

// Every connection to a server is made with keepalives, a time-out for data
// not acknowledged and one for statements, and a name; what the location
// sets itself wins, its own server options too.
TEST(ArchiveConnection, AServerConnectionTakesTheProgramsOptionsUnlessTheLocationSetsItsOwn) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string conninfo = server->newArchive();
    struct Case {
        std::string added;
        const char* statementTimeout;
        const char* applicationName;
        const char* searchPath;
    };
    const Case cases[] = {
        {"", "30s", "qx-r4410", "\"$user\", public"},
        {" options='-c search_path=pg_catalog'", "30s", "qx-r4410", "pg_catalog"},
        {" options='-c statement_timeout=5s'", "5s", "qx-r4410", "\"$user\", public"},
        {" application_name=bench-7 connect_timeout=3", "30s", "bench-7", "\"$user\", public"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        std::string why;
        const auto db = connectPostgres(conninfo + c.added, "", nullptr, &why);
        ASSERT_TRUE(db) << why;
        EXPECT_EQ(db->query("SHOW statement_timeout").at(0).at(0), c.statementTimeout);
        EXPECT_EQ(db->query("SHOW application_name").at(0).at(0), c.applicationName);
        EXPECT_EQ(db->query("SHOW search_path").at(0).at(0), c.searchPath);
    }
    // Whole stores too.
    auto opened = openStore(ArchiveLocation::parse(conninfo + " options='-c search_path=public'"));
    ASSERT_TRUE(opened) << opened.status.message;
    EXPECT_TRUE(opened.value->record(aVersion()).value);
}

// A record committed is on the disk, not only on its way there: the backup
// file written beside it is, and a power cut must not leave the file without
// the archive's record of it. Declared references are kept.
TEST(ArchiveConnection, AFileKeepsWhatWasCommittedAndItsReferences) {
    test::TempDir dir;
    std::string why;
    const auto db = connectSqlite(dir.file("archive.sqlite"), true, nullptr, &why);
    ASSERT_TRUE(db) << why;
    EXPECT_EQ(db->query("PRAGMA journal_mode").at(0).at(0), "wal");
    EXPECT_EQ(db->query("PRAGMA synchronous").at(0).at(0), "2") << "FULL";
    EXPECT_EQ(db->query("PRAGMA foreign_keys").at(0).at(0), "1");
    db->script("CREATE TABLE a (id TEXT PRIMARY KEY)");
    db->script("CREATE TABLE b (a_id TEXT NOT NULL REFERENCES a (id))");
    EXPECT_THROW(db->execute("INSERT INTO b (a_id) VALUES ($1)", {std::string("none")}), SqlError);
}

// The archive and the spool hold every radio's programming: only their user
// reads them, whatever the umask of the program that made them.
TEST(ArchiveConnection, FilesAndFoldersMadeAreTheUsersAlone) {
    namespace fs = std::filesystem;
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const mode_t umask : {mode_t(0), mode_t(0277)}) {
        SCOPED_TRACE(umask);
        test::TempDir dir;
        const std::string folder = dir.file("data"), archive = folder + "/qx/archive.sqlite";
        const std::string spool = dir.file("spool-folder") + "/spool.sqlite";
        const mode_t before = ::umask(umask);
        {
            auto opened = openStore(ArchiveLocation::sqliteFile(archive));
            ASSERT_TRUE(opened) << opened.status.message;
            const Version v = aVersion();
            ASSERT_TRUE(opened.value->record(v));
            EXPECT_TRUE(fs::exists(archive + "-wal"));
            for (const std::string& f : {archive, archive + "-wal", archive + "-shm"})
                EXPECT_EQ(mode(f), 0600) << f;
            Spool bench(spool, ArchiveLocation::sqliteFile(archive));
            ASSERT_TRUE(bench.add(v));
            EXPECT_EQ(mode(spool), 0600);
        }
        ::umask(before);
        for (const std::string& f : {folder, folder + "/qx", dir.file("spool-folder")})
            EXPECT_EQ(mode(f), 0700) << f;
    }
}

// A password has no place in a location, however it is hidden in one, and
// the refusal never quotes it.
TEST(ArchiveLocation, APasswordIsRefusedWithoutBeingShown) {
    struct Case {
        const char* text;
        const char* said;  // part of the refusal
    };
    const Case cases[] = {
        {"postgresql://bob:secretpw@shop-server/radios", "~/.pgpass"},
        {"postgresql://shop-server/radios?password=secretpw", "~/.pgpass"},
        {"host=shop-server sslpassword=secretpw", "~/.pgpass"},
        // A URL, or a connection string, given as the database's name.
        {"dbname=postgresql://bob:secretpw@shop-server/radios", "~/.pgpass"},
        {"host=shop-server dbname='user=bob password=secretpw'", "~/.pgpass"},
        {"dbname=postgresql://shop-server/radios", "is itself a connection string"},
        // Malformed: libpq's own message quotes the text whole.
        {"postgresql://bob:secretpw@[::1", "not a PostgreSQL connection string: end of string"},
        {"postgresql://bob:secret%zzpw@shop-server/radios", "invalid percent-encoded token"},
        {"host=shop-server password secretpw", "not a PostgreSQL connection string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const ArchiveLocation l = ArchiveLocation::parse(c.text, &error);
        EXPECT_FALSE(l.valid());
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

// Records wait for the archive they were meant for: one archive, however it
// is named, is one identity, and two archives are two.
TEST(ArchiveLocation, TheIdentityTellsArchivesApartHoweverTheyAreNamed) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    std::filesystem::create_directory_symlink(dir.file("real"), dir.file("link"));
    const std::string login = userName();
    const auto identity = [](const std::string& text) {
        std::string error;
        const ArchiveLocation l = ArchiveLocation::parse(text, &error);
        EXPECT_TRUE(l.valid()) << text << ": " << error;
        return l.identity();
    };
    const std::vector<std::vector<std::string>> same = {
        {"sqlite:" + dir.file("real/archive.sqlite"), "sqlite:" + dir.file("link/archive.sqlite"),
         "sqlite:" + dir.file("real/../real/./archive.sqlite")},
        {"postgresql://shop-server:5432/radios?user=tech1",
         "host=shop-server port=5432 dbname=radios user=tech1",
         "host=shop-server dbname=radios user=tech1"},
        {"host=shop-server user=tech1", "postgresql://tech1@shop-server/tech1"},
        {"postgresql://shop-server/radios", "host=shop-server dbname=radios user=" + login},
        {"service=shop", "service=shop connect_timeout=3"},
    };
    std::vector<std::string> archives;
    for (const auto& names : same) {
        for (const std::string& name : names)
            EXPECT_EQ(identity(name), identity(names[0])) << name << " and " << names[0];
        archives.push_back(identity(names[0]));
    }
    for (const std::string& other : {"sqlite:" + dir.file("real/other.sqlite"),
                                     std::string("postgresql://shop-server2/radios"),
                                     std::string("postgresql://shop-server:5433/radios?user=tech1"),
                                     std::string("postgresql://tech2@shop-server/radios"),
                                     std::string("postgresql://tech1@shop-server/radios2")})
        archives.push_back(identity(other));
    std::sort(archives.begin(), archives.end());
    EXPECT_EQ(std::adjacent_find(archives.begin(), archives.end()), archives.end())
        << "two archives with one identity";
}

}  // namespace
}  // namespace qx
