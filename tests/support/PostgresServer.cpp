/*
 * Runs a private PostgreSQL server for a test program through the server's own command-line
 * programs and libpq. shared makes at most one attempt per process to find the programs, make a
 * temporary folder, run initdb there and start the server, and the file-level state keeps either
 * the server or the reason it failed. A started server listens only on a Unix socket in its
 * folder. Tests then make databases, run SQL and make logins through short-lived libpq
 * connections, and can pause, resume, freeze or thaw the server. stopShared destroys the server,
 * which thaws it, stops it and deletes its folder.
 */
#include "support/PostgresServer.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "archive/Schema.h"
#include "support/TempDir.h"

namespace qx::test {
namespace {

// Together these three remember one attempt: tried is set even when start fails, so later calls
// return null with the same failure text.
std::unique_ptr<PostgresServer> server;
std::string failure;
bool tried = false;

// The newest installed server's programs: Debian keeps them per version
// under /usr/lib/postgresql; elsewhere they are on the PATH.
std::string serverPrograms() {
    namespace fs = std::filesystem;
    // There are three possible answers: a directory ending in "/" to put before program names, an
    // empty string meaning the PATH holds them, or "-" meaning none was found.
    std::string best;
    int bestVersion = -1;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        if (!fs::exists(bin / "initdb") || !fs::exists(bin / "pg_ctl")) continue;
        // The directory name is read as a number, e.g. "16" gives 16, and a name that is not
        // numeric gives 0. Among equal versions, the first one seen is kept.
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion) bestVersion = version, best = bin.string() + "/";
    }
    if (!best.empty()) return best;
    // Reached only when no versioned directory has both programs; the shell succeeds only when
    // both names resolve on the PATH.
    return std::system("command -v initdb >/dev/null 2>&1 && command -v pg_ctl >/dev/null 2>&1") ==
                   0
               ? std::string()
               : std::string("-");
}

std::string tail(const std::string& path) {
    std::string text = readFile(path);
    // Keeps only the last 600 characters of the log for the failure message.
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

// The processes whose parent is `parent`, from /proc.
std::set<pid_t> childrenOf(pid_t parent) {
    std::set<pid_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        // Entries that are not process numbers, such as "self", read as 0 and are skipped.
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        // "pid (name) state ppid ...": the name may hold blanks and
        // parentheses, so the fields are read after its last ')'.
        const std::string stat = readFile(entry.path().string() + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            out.insert(pid);
    }
    return out;
}

}  // namespace

bool postgresRequired() {
    const char* v = std::getenv("QX_REQUIRE_POSTGRES");
    // Only the exact value "1" counts; unset or any other value leaves tests free to skip.
    return v && std::string(v) == "1";
}

PostgresServer* PostgresServer::shared(std::string* why) {
    if (!tried) {
        // Set before start runs, so later tests do not retry a failed start.
        tried = true;
        std::unique_ptr<PostgresServer> s(new PostgresServer());
        if (s->start(&failure)) server = std::move(s);
    }
    // why may be null when a caller does not want the reason.
    if (!server && why) *why = failure;
    return server.get();
}

void PostgresServer::stopShared() {
    server.reset();
}

bool PostgresServer::start(std::string* why) {
    bin_ = serverPrograms();
    if (bin_ == "-") {
        *why = "no PostgreSQL server programs (initdb, pg_ctl) installed";
        return false;
    }
    // The socket's path must stay short: the system's limit is about 100.
    char folder[] = "/tmp/qxpg.XXXXXX";
    // mkdtemp fills in the six X characters in place, so folder then holds the name it made.
    if (!::mkdtemp(folder)) {
        *why = "cannot make a temporary folder for the server";
        return false;
    }
    // Kept before any later step can fail, so the destructor removes the folder even when start
    // returns false.
    folder_ = folder;
    if (geteuid() == 0) {
        // initdb refuses root: the server runs as the package's own user.
        const passwd* pw = getpwnam("postgres");
        if (!pw || ::chown(folder, pw->pw_uid, pw->pw_gid) != 0) {
            *why = "running as root without a postgres user to run the server as";
            return false;
        }
        asServer_ = "runuser -u postgres -- ";
    }
    const std::string data = folder_ + "/data";
    // Trust authentication with a superuser named qxtest, the default user of conninfo and run, so
    // connections need no password.
    const std::string init = asServer_ + bin_ + "initdb -D " + data +
                             " -A trust -U qxtest -E UTF8 --no-sync >" + folder_ +
                             "/initdb.log 2>&1";
    if (std::system(init.c_str()) != 0) {
        *why = "initdb failed: " + tail(folder_ + "/initdb.log");
        return false;
    }
    if (!resume()) {
        *why = "the server did not start: " + tail(folder_ + "/server.log");
        return false;
    }
    return true;
}

bool PostgresServer::resume() {
    // An empty listen_addresses opens no TCP port; the socket goes in the server's own folder, and
    // fsync and full_page_writes are turned off.
    const std::string options = "-c listen_addresses='' -c unix_socket_directories=" + folder_ +
                                " -c fsync=off -c full_page_writes=off";
    const std::string start = asServer_ + bin_ + "pg_ctl -D " + folder_ + "/data -l " + folder_ +
                              "/server.log -w -t 60 -o \"" + options + "\" start >/dev/null 2>&1";
    // With -w and -t 60, pg_ctl waits up to 60 seconds for the server to come up, so running_
    // follows whether it did.
    running_ = std::system(start.c_str()) == 0;
    return running_;
}

bool PostgresServer::pause() {
    const std::string stop =
        asServer_ + bin_ + "pg_ctl -D " + folder_ + "/data -m fast -w stop >/dev/null 2>&1";
    const bool stopped = std::system(stop.c_str()) == 0;
    // After a failed stop running_ stays true, so the destructor still tries its own stop.
    if (stopped) running_ = false;
    return stopped;
}

// The postmaster first, so that it starts no process while its children
// are being stopped; then its children, until no new one turns up.
bool PostgresServer::freeze() {
    std::ifstream pidFile(folder_ + "/data/postmaster.pid");
    pid_t postmaster = 0;
    // The postmaster's process id is the first line of postmaster.pid. Nothing is signalled when
    // the server is not running or the file cannot be read.
    if (!running_ || !(pidFile >> postmaster) || postmaster <= 0) return false;
    if (::kill(postmaster, SIGSTOP) != 0) return false;
    frozen_ = true;
    std::set<pid_t> stopped;
    // Passes repeat until one finds no child that is not already stopped, catching any that
    // appeared while earlier ones were being stopped.
    for (bool more = true; more;) {
        more = false;
        for (const pid_t child : childrenOf(postmaster))
            if (stopped.insert(child).second) {
                ::kill(child, SIGSTOP);
                more = true;
            }
    }
    return true;
}

bool PostgresServer::thaw() {
    std::ifstream pidFile(folder_ + "/data/postmaster.pid");
    pid_t postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0) return false;
    // Children are continued before the postmaster, the reverse of the order in freeze.
    for (const pid_t child : childrenOf(postmaster))
        ::kill(child, SIGCONT);
    const bool thawed = ::kill(postmaster, SIGCONT) == 0;
    if (thawed) frozen_ = false;
    return thawed;
}

PostgresServer::~PostgresServer() {
    // A test that failed with the server frozen: it could not be stopped.
    if (frozen_) thaw();
    // Uses immediate mode, which quits without a clean shutdown, rather than the fast mode pause
    // uses.
    if (running_) {
        const std::string stop = asServer_ + bin_ + "pg_ctl -D " + folder_ +
                                 "/data -m immediate -w stop >/dev/null 2>&1";
        (void)std::system(stop.c_str());
    }
    if (!folder_.empty()) {
        std::error_code ec;
        // The error_code form reports failure through ec instead of throwing from the destructor.
        std::filesystem::remove_all(folder_, ec);
    }
}

std::string PostgresServer::conninfo(const std::string& database, const std::string& user) const {
    // A host that is a directory path makes libpq connect through the Unix socket in that
    // directory.
    return "host=" + folder_ + " user=" + user + " dbname=" + database;
}

std::string PostgresServer::newDatabase() {
    // Names run t1, t2 and so on, counted per server.
    const std::string name = "t" + std::to_string(++databases_);
    PGconn* conn = PQconnectdb(conninfo("postgres").c_str());
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    // Copied before PQfinish, which frees the connection that owns the message.
    const std::string message = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("cannot make a database: " + message);
    return conninfo(name);
}

std::string PostgresServer::databaseOf(const std::string& conninfo) {
    // Takes everything after the last "dbname=", e.g. "... user=qxtest dbname=t3" gives "t3".
    return conninfo.substr(conninfo.rfind("dbname=") + 7);
}

std::string PostgresServer::run(const std::string& database, const std::string& sql,
                                const std::string& user) {
    PGconn* conn = PQconnectdb(conninfo(database, user).c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult* r = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        // A command or a query returning rows counts as success. Any other status, or a failed
        // connection above, yields the server's error text.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    return error;
}

std::string PostgresServer::newArchive() {
    const std::string admin = newDatabase();
    // The setup SQL from initSql runs as the superuser in the fresh database, and the returned
    // string connects as that superuser.
    if (const std::string error = run(databaseOf(admin), initSql()); !error.empty())
        throw std::runtime_error("cannot set up an archive: " + error);
    return admin;
}

std::string PostgresServer::login(const std::string& name, const std::string& role) {
    // Each role is made only if pg_roles lacks it, so calling again with the same names succeeds
    // without changes.
    const std::string error =
        run("postgres", "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" +
                            role + "') THEN CREATE ROLE " + role +
                            " NOLOGIN; END IF; IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE "
                            "rolname = '" +
                            name + "') THEN CREATE ROLE \"" + name + "\" LOGIN IN ROLE " + role +
                            "; END IF; END $$");
    if (!error.empty()) throw std::runtime_error("cannot make the login " + name + ": " + error);
    return name;
}

}  // namespace qx::test
