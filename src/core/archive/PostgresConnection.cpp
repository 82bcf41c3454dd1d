#include "archive/PostgresConnection.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/StopSignal.h"

namespace qx {
namespace {

constexpr Oid kByteaOid = 17;
// The server gave up on a statement that ran past statement_timeout.
constexpr const char* kQueryCanceled = "57014";

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

std::string trimmed(const char* message) {
    std::string out = message ? message : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

int hexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Waits until `fd` has one of `events` or the stop is given; the events
// that came. Throws the stop's failure once stopped.
short waitForSocket(int fd, short events, const StopSignal* stop) {
    pollfd fds[2] = {{fd, events, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
    for (;;) {
        if (stop && stop->stopped()) throw stoppedError();
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno != EINTR) throw SqlError(std::strerror(errno), true);
        if (stop && stop->stopped()) throw stoppedError();
        if (n > 0 && fds[0].revents) return fds[0].revents;
    }
}

class PostgresConnection : public SqlConnection {
public:
    PostgresConnection(PGconn* conn, std::shared_ptr<StopSignal> stop)
        : conn_(conn), stop_(std::move(stop)) {
        // Every wait is a poll() that a stop can end, never a blocking read.
        PQsetnonblocking(conn_, 1);
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    SqlDialect dialect() const override { return SqlDialect::Postgres; }

    SqlRows query(const std::string& sql, const std::vector<SqlParam>& params) override {
        const Result r = run(sql, params);
        SqlRows rows;
        const int columns = PQnfields(r.get());
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            SqlRow row(std::size_t(columns), std::nullopt);
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(r.get(), i, c)) continue;
                const char* value = PQgetvalue(r.get(), i, c);
                const int n = PQgetlength(r.get(), i, c);
                row[std::size_t(c)] =
                    PQftype(r.get(), c) == kByteaOid ? unhex(value, n) : std::string(value, n);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::int64_t execute(const std::string& sql, const std::vector<SqlParam>& params) override {
        const Result r = run(sql, params);
        const char* n = PQcmdTuples(r.get());
        return n && *n ? std::stoll(n) : 0;
    }

    void script(const std::string& sql) override {
        usable();
        sent(PQsendQuery(conn_, sql.c_str()));
        check(outcome().get());
    }

    void beginWrite() override { script("BEGIN"); }

private:
    Result run(const std::string& sql, const std::vector<SqlParam>& params) {
        usable();
        auto [it, fresh] = prepared_.try_emplace(sql, "qx" + std::to_string(prepared_.size()));
        if (fresh) {
            try {
                sent(PQsendPrepare(conn_, it->second.c_str(), sql.c_str(), int(params.size()),
                                   nullptr));
                check(outcome().get());
            } catch (...) {
                prepared_.erase(it);
                throw;
            }
        }
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* t = std::get_if<std::string>(&params[i])) {
                texts[i] = storableText(*t);
                values[i] = texts[i].c_str();
            } else if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*n);
                values[i] = texts[i].c_str();
            } else {
                const SqlBytes& b = std::get<SqlBytes>(params[i]);
                values[i] = reinterpret_cast<const char*>(b.data);
                lengths[i] = int(b.size);
                formats[i] = 1;
            }
        }
        sent(PQsendQueryPrepared(conn_, it->second.c_str(), int(params.size()), values.data(),
                                 lengths.data(), formats.data(), 0));
        Result r = outcome();
        check(r.get());
        return r;
    }

    // A stopped connection is left in the middle of whatever it was saying
    // to the server: it takes no statement again.
    void usable() const {
        if (stop_ && stop_->stopped()) throw stoppedError();
    }

    // The command queued by PQsend*, then written out whole.
    void sent(int queued) {
        if (!queued) throw lost();
        for (;;) {
            const int left = PQflush(conn_);
            if (left == 0) return;
            if (left < 0) throw lost();
            // The server may be answering while it reads: take that in, so
            // that neither side waits for the other.
            if (waitForSocket(socket(), POLLIN | POLLOUT, stop_.get()) & POLLIN)
                if (!PQconsumeInput(conn_)) throw lost();
        }
    }

    // What the command came to, as PQexec would tell: its first failure,
    // else its last result. Every result is taken, so that the connection is
    // ready for the next command.
    Result outcome() {
        Result last, failed;
        for (;;) {
            while (PQisBusy(conn_)) {
                waitForSocket(socket(), POLLIN, stop_.get());
                if (!PQconsumeInput(conn_)) throw lost();
            }
            Result r(PQgetResult(conn_));
            if (!r) break;
            const ExecStatusType status = PQresultStatus(r.get());
            if (!failed && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                failed = std::move(r);
            else
                last = std::move(r);
        }
        if (failed) return failed;
        if (!last) throw lost();
        return last;
    }

    // The connection's socket; a connection without one is lost.
    int socket() const {
        const int fd = PQsocket(conn_);
        if (fd < 0) throw lost();
        return fd;
    }

    SqlError lost() const {
        return SqlError(trimmed(PQerrorMessage(conn_)), PQstatus(conn_) != CONNECTION_OK);
    }

    void check(const PGresult* r) const {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        // A server too slow to answer within the statement's time is treated
        // as one that cannot be reached: the record waits for later.
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const bool timedOut = state && std::strcmp(state, kQueryCanceled) == 0;
        throw SqlError(trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)),
                       timedOut || PQstatus(conn_) != CONNECTION_OK);
    }

    // bytea comes as text in hexadecimal, "\x" first.
    static std::string unhex(const char* value, int n) {
        std::string out;
        if (n < 2 || value[0] != '\\' || value[1] != 'x') return out;
        out.reserve(std::size_t(n - 2) / 2);
        for (int i = 2; i + 1 < n; i += 2)
            out += char(hexValue(value[i]) << 4 | hexValue(value[i + 1]));
        return out;
    }

    PGconn* conn_;
    std::shared_ptr<StopSignal> stop_;
    std::unordered_map<std::string, std::string> prepared_;
};

// libpq's keywords and values, owned.
struct ConnectParams {
    std::vector<std::string> keywords, values;

    PGconn* connect() const {
        std::vector<const char*> k, v;
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            k.push_back(keywords[i].c_str());
            v.push_back(values[i].c_str());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        return PQconnectdbParams(k.data(), v.data(), 1);
    }
};

// The options every connection is made with; the location's own win.
ConnectParams paramsFor(const std::string& conninfo) {
    ConnectParams p;
    const auto add = [&](const char* keyword, std::string value) {
        p.keywords.emplace_back(keyword);
        p.values.push_back(std::move(value));
    };
    // A server that does not answer must not hold up the bench for the
    // system's long TCP time-outs: a connection is given up after 10 s, and
    // one whose server went silent (a network gone, a machine frozen) is
    // found dead in about as long, by keepalives when idle and by the
    // time-out on unacknowledged data when sending.
    add("connect_timeout", "10");
    add("application_name", "qx-r4410");
    add("keepalives", "1");
    add("keepalives_idle", "5");
    add("keepalives_interval", "2");
    add("keepalives_count", "3");
    add("tcp_user_timeout", "10000");
    // Read as a connection string of its own, its values replacing those above.
    add("dbname", conninfo);
    // The server's options are one value: the location's (or the
    // environment's) come after the program's, so that theirs win where
    // both set the same.
    std::string options = "-c statement_timeout=30000";
    std::string theirs;
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> given(
        PQconninfoParse(conninfo.c_str(), nullptr), &PQconninfoFree);
    for (const PQconninfoOption* o = given.get(); o && o->keyword; ++o)
        if (std::strcmp(o->keyword, "options") == 0 && o->val) theirs = o->val;
    if (theirs.empty())
        if (const char* env = std::getenv("PGOPTIONS")) theirs = env;
    if (!theirs.empty()) options += " " + theirs;
    add("options", options);
    return p;
}

// A connection being made on a thread of its own, so that the one asking
// can stop waiting for it at any moment, even in the middle of a host name's
// lookup, which nothing else interrupts. A connection finished after the
// asker left is closed by the thread that made it.
struct Connecting {
    std::mutex mutex;
    PGconn* conn = nullptr;
    bool done = false;
    bool abandoned = false;
    int ready = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    Connecting() = default;
    Connecting(const Connecting&) = delete;
    Connecting& operator=(const Connecting&) = delete;
    ~Connecting() {
        if (ready >= 0) ::close(ready);
    }
};

// The connection, or nothing when the stop came first (`stopped` set).
PGconn* connectUnlessStopped(const ConnectParams& params, const StopSignal& stop, bool& stopped) {
    auto attempt = std::make_shared<Connecting>();
    if (attempt->ready < 0) return params.connect();
    try {
        std::thread([attempt, params] {
            PGconn* conn = params.connect();
            {
                std::lock_guard lock(attempt->mutex);
                if (!attempt->abandoned) {
                    attempt->conn = conn;
                    attempt->done = true;
                    conn = nullptr;
                }
            }
            PQfinish(conn);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(attempt->ready, &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        return params.connect();
    }
    pollfd fds[2] = {{attempt->ready, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    for (;;) {
        if (!stop.stopped()) (void)::poll(fds, 2, -1);
        std::unique_lock lock(attempt->mutex);
        if (stop.stopped()) {
            stopped = true;
            attempt->abandoned = true;
            PGconn* made = std::exchange(attempt->conn, nullptr);
            lock.unlock();
            PQfinish(made);
            return nullptr;
        }
        if (attempt->done) return std::exchange(attempt->conn, nullptr);
    }
}

}  // namespace

std::unique_ptr<SqlConnection> connectPostgres(const std::string& conninfo,
                                               const std::string& description,
                                               std::shared_ptr<StopSignal> stop, std::string* why) {
    const auto fail = [&](const std::string& reason) -> std::unique_ptr<SqlConnection> {
        if (why) *why = "cannot reach the archive (" + description + "): " + reason;
        return nullptr;
    };
    bool stopped = stop && stop->stopped();
    PGconn* conn = nullptr;
    if (!stopped)
        conn = stop ? connectUnlessStopped(paramsFor(conninfo), *stop, stopped)
                    : paramsFor(conninfo).connect();
    if (stopped) return fail(stoppedError().what());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const std::string reason = trimmed(conn ? PQerrorMessage(conn) : "out of memory");
        PQfinish(conn);
        return fail(reason);
    }
    // Messages from the server stay out of the program's output.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return std::make_unique<PostgresConnection>(conn, std::move(stop));
}

}  // namespace qx
