#include "archive/PostgresConnection.h"

#include <libpq-fe.h>

#include <unordered_map>

#include "archive/StopSignal.h"

namespace qx {
namespace {

constexpr Oid kByteaOid = 17;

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

class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(PGconn* conn) : conn_(conn) {}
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
        const Result r(PQexec(conn_, sql.c_str()));
        check(r.get());
    }

    void beginWrite() override { script("BEGIN"); }

private:
    Result run(const std::string& sql, const std::vector<SqlParam>& params) {
        auto [it, fresh] = prepared_.try_emplace(sql, "qx" + std::to_string(prepared_.size()));
        if (fresh) {
            const Result p(
                PQprepare(conn_, it->second.c_str(), sql.c_str(), int(params.size()), nullptr));
            try {
                check(p.get());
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
        Result r(PQexecPrepared(conn_, it->second.c_str(), int(params.size()), values.data(),
                                lengths.data(), formats.data(), 0));
        check(r.get());
        return r;
    }

    void check(const PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        throw SqlError(trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)),
                       PQstatus(conn_) != CONNECTION_OK);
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
    std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace

std::unique_ptr<SqlConnection> connectPostgres(const std::string& conninfo,
                                               const std::string& description,
                                               std::shared_ptr<StopSignal> stop, std::string* why) {
    (void)stop;
    // A server that does not answer must not hold up the clone for the
    // system's long TCP time-out; a connect_timeout of the location's own
    // comes later and wins.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "qx-r4410", conninfo.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        if (why)
            *why = "cannot reach the archive (" + description +
                   "): " + trimmed(conn ? PQerrorMessage(conn) : "out of memory");
        PQfinish(conn);
        return nullptr;
    }
    // Messages from the server stay out of the program's output.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return std::make_unique<PostgresConnection>(conn);
}

}  // namespace qx
