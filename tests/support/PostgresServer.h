#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace qx::test {

// A throwaway PostgreSQL server for one test program: made with initdb in a
// temporary folder of its own and listening only on a Unix socket there, so
// that test programs running side by side (and in two build trees) never
// meet. Started at first use, stopped by PostgresEnvironment at the end. As
// root, the server runs as the system's unprivileged postgres user.
class PostgresServer {
public:
    // The running server, or nothing with why not (no server programs found,
    // or they failed: the log's end is in `why`).
    static PostgresServer* shared(std::string* why);
    static void stopShared();

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A new empty database, its connection string (as the superuser).
    std::string newDatabase();
    // The connection string of a database of the server.
    std::string conninfo(const std::string& database, const std::string& user = "qxtest") const;
    // The database a connection string of this server names.
    static std::string databaseOf(const std::string& conninfo);

    // A new database holding the archive, set up as a shop's administrator
    // does with the SQL `qxr archive init --print-sql` prints; its
    // connection string (as the superuser).
    std::string newArchive();
    // Runs SQL (any number of statements) in a database as a user; the
    // server's message when it fails, empty when it went through.
    std::string run(const std::string& database, const std::string& sql,
                    const std::string& user = "qxtest");
    // A login of its own in `role`, the role made too where the server has
    // none (made once per server: roles are the whole server's); its name.
    std::string login(const std::string& name, const std::string& role);
    const std::string& folder() const { return folder_; }

    // The server gone away in the middle of work (its clients' connections
    // cut), and back on the same data.
    bool pause();
    bool resume();

    // The server, every process of it, stopped where it stands (SIGSTOP) and
    // let go on (SIGCONT): to its clients, a server that no longer answers
    // while their connections stay open, as behind a network gone.
    bool freeze();
    bool thaw();

private:
    PostgresServer() = default;
    bool start(std::string* why);

    std::string folder_;
    std::string bin_;
    std::string asServer_;  // the command prefix that runs as the server's user
    bool running_ = false;
    bool frozen_ = false;
    int databases_ = 0;
};

// Stops the server at the end of the test program.
class PostgresEnvironment : public ::testing::Environment {
public:
    void TearDown() override { PostgresServer::stopShared(); }
};

// The server for a test, or the test skipped saying why; failed instead when
// QX_REQUIRE_POSTGRES=1, so that CI never passes without it.
#define QX_NEED_POSTGRES(server)                                   \
    do {                                                           \
        std::string whyNot_;                                       \
        server = ::qx::test::PostgresServer::shared(&whyNot_);     \
        if (!server) {                                             \
            if (::qx::test::postgresRequired()) FAIL() << whyNot_; \
            GTEST_SKIP() << whyNot_;                               \
        }                                                          \
    } while (0)

bool postgresRequired();

}  // namespace qx::test
