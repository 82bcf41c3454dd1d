#include "archive/Schema.h"

#include <string_view>

namespace qx {
namespace {

// One list for both stores. Where the dialects differ a statement names the
// difference with a placeholder: {SEQ} the column numbering rows in recorded
// order, {BYTES} a column of bytes, {TEXT_KEY} a text column as a unique
// index holds it (a server's index entry cannot hold a long text whole).
struct Migration {
    int version;
    std::vector<std::string> statements;
};

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = {
        {1,
         {
             "CREATE TABLE images (sha256 TEXT PRIMARY KEY, size BIGINT NOT NULL, "
             "zstd {BYTES} NOT NULL)",
             "CREATE TABLE fleet_runs ({SEQ}, id TEXT NOT NULL UNIQUE, recorded_at TEXT NOT NULL, "
             "bench TEXT NOT NULL, user_name TEXT NOT NULL, program_version TEXT NOT NULL, "
             "report TEXT NOT NULL)",
             // radio: the serial, or for a radio without one the version's
             // own id, so that such radios stay apart.
             "CREATE TABLE versions ({SEQ}, id TEXT NOT NULL UNIQUE, radio TEXT NOT NULL, "
             "serial TEXT NOT NULL, "
             "model TEXT NOT NULL, "
             "kind TEXT NOT NULL CHECK (kind IN ('read', 'backup', 'written', 'verified')), "
             "image_sha256 TEXT NOT NULL REFERENCES images (sha256), "
             "recorded_at TEXT NOT NULL, bench TEXT NOT NULL, user_name TEXT NOT NULL, "
             "port TEXT NOT NULL, program_version TEXT NOT NULL, result_code INTEGER NOT NULL, "
             "result_message TEXT NOT NULL, replaces TEXT NOT NULL, fleet_run TEXT NOT NULL, "
             "channel_names TEXT NOT NULL)",
             "CREATE INDEX versions_by_radio ON versions (radio, seq)",
             "CREATE TABLE notes ({SEQ}, id TEXT NOT NULL UNIQUE, "
             "version_id TEXT NOT NULL REFERENCES versions (id), recorded_at TEXT NOT NULL, "
             "bench TEXT NOT NULL, user_name TEXT NOT NULL, text TEXT NOT NULL)",
             "CREATE INDEX notes_by_version ON notes (version_id, seq)",
             // Who writes a radio now; the lock itself is the server's (or,
             // on SQLite, the program's).
             "CREATE TABLE radio_locks (serial TEXT PRIMARY KEY, bench TEXT NOT NULL, "
             "since TEXT NOT NULL)",
         }},
        // The radios' search reads the few distinct texts of each radio
        // instead of the channel names of every version: a radio read ten
        // times with the same channels has one row of them. Rows are only
        // ever added, so technicians need no right to change one.
        {2,
         {
             "CREATE TABLE radio_search (radio TEXT NOT NULL, text TEXT NOT NULL)",
             "CREATE UNIQUE INDEX radio_search_once ON radio_search (radio, {TEXT_KEY})",
             addSearchTexts(false),
         }},
        // Jobs queued by serial number. What becomes of a job is added as
        // rows of its own, never by changing the job: the claim is the
        // first thing that happens to a waiting job (a bench takes it, or it
        // is cancelled), and its unique key lets exactly one of any number
        // of benches have it; a taken job then ends once, done or failed.
        {3,
         {
             "CREATE TABLE jobs ({SEQ}, id TEXT NOT NULL UNIQUE, serial TEXT NOT NULL, "
             "template_name TEXT NOT NULL, "
             "template_sha256 TEXT NOT NULL REFERENCES images (sha256), "
             "table_text TEXT NOT NULL, table_line INTEGER NOT NULL, queued_at TEXT NOT NULL, "
             "bench TEXT NOT NULL, user_name TEXT NOT NULL)",
             "CREATE INDEX jobs_by_serial ON jobs (serial, seq)",
             "CREATE TABLE job_claims ({SEQ}, job_id TEXT NOT NULL UNIQUE REFERENCES jobs (id), "
             "kind TEXT NOT NULL CHECK (kind IN ('taken', 'cancelled')), "
             "claimed_at TEXT NOT NULL, bench TEXT NOT NULL, user_name TEXT NOT NULL)",
             "CREATE TABLE job_ends ({SEQ}, "
             "job_id TEXT NOT NULL UNIQUE REFERENCES job_claims (job_id), "
             "done INTEGER NOT NULL, result_code INTEGER NOT NULL, "
             "result_message TEXT NOT NULL, ended_at TEXT NOT NULL, bench TEXT NOT NULL, "
             "user_name TEXT NOT NULL)",
         }},
    };
    return list;
}

// The tables technicians add to and read; radio_locks they also clear.
constexpr const char* kRecordTables[] = {"images",       "fleet_runs", "versions",   "notes",
                                         "radio_search", "jobs",       "job_claims", "job_ends"};
constexpr const char* kAllTables[] = {"schema_version", "images",      "fleet_runs",   "versions",
                                      "notes",          "radio_locks", "radio_search", "jobs",
                                      "job_claims",     "job_ends"};

std::string inDialect(std::string_view statement, SqlDialect dialect) {
    const bool lite = dialect == SqlDialect::Sqlite;
    std::string out(statement);
    const auto put = [&](std::string_view token, std::string_view text) {
        for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at))
            out.replace(at, token.size(), text);
    };
    put("{SEQ}", lite ? "seq INTEGER PRIMARY KEY AUTOINCREMENT"
                      : "seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    put("{BYTES}", lite ? "BLOB" : "BYTEA");
    put("{TEXT_KEY}", lite ? "text" : "md5(text)");
    return out;
}

// Who owns the server's tables and what technicians may do with them.
std::vector<std::string> roleStatements() {
    const std::string admin = kAdministratorRole, tech = kTechnicianRole;
    std::vector<std::string> out;
    for (const char* table : kAllTables) {
        out.push_back("ALTER TABLE " + std::string(table) + " OWNER TO " + admin);
        out.push_back("REVOKE ALL ON " + std::string(table) + " FROM PUBLIC");
    }
    out.push_back("GRANT SELECT ON schema_version TO " + tech);
    for (const char* table : kRecordTables)
        out.push_back("GRANT SELECT, INSERT ON " + std::string(table) + " TO " + tech);
    out.push_back("GRANT SELECT, INSERT, UPDATE, DELETE ON radio_locks TO " + tech);
    return out;
}

constexpr const char* kVersionTable = "CREATE TABLE schema_version (version INTEGER NOT NULL)";

}  // namespace

std::string addSearchTexts(bool oneVersion) {
    const std::string from = oneVersion ? " FROM versions WHERE id = $1" : " FROM versions";
    // Lowercased once here, so that the search compares without converting.
    return "INSERT INTO radio_search (radio, text) SELECT DISTINCT radio, LOWER(text) FROM ("
           "SELECT radio, serial AS text" +
           from + " UNION ALL SELECT radio, bench" + from +
           " UNION ALL SELECT radio, channel_names" + from +
           ") AS texts WHERE text <> '' ON CONFLICT DO NOTHING";
}

std::vector<std::string> migrationStatements(int version, SqlDialect dialect) {
    std::vector<std::string> out;
    for (const Migration& m : migrations())
        if (m.version == version)
            for (const std::string& s : m.statements)
                out.push_back(inDialect(s, dialect));
    return out;
}

int storedSchemaVersion(SqlConnection& connection) {
    const char* probe =
        connection.dialect() == SqlDialect::Sqlite
            ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'"
            : "SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE tablename = 'schema_version' "
              "AND schemaname = current_schema()";
    const SqlRows tables = connection.query(probe);
    if (tables.empty() || !tables[0][0] || *tables[0][0] == "0") return 0;
    const SqlRows rows = connection.query("SELECT MAX(version) FROM schema_version");
    return rows.empty() || !rows[0][0] ? 0 : std::stoi(*rows[0][0]);
}

int migrate(SqlConnection& connection) {
    const int found = storedSchemaVersion(connection);
    if (found >= kSchemaVersion) return found;
    SqlTransaction transaction(connection);
    if (connection.dialect() == SqlDialect::Postgres)
        connection.query("SELECT pg_advisory_xact_lock(hashtextextended('qx-archive-schema', 0))");
    // Another bench may have migrated while this one waited.
    int version = storedSchemaVersion(connection);
    if (version >= kSchemaVersion) return version;
    if (version == 0) {
        connection.script(kVersionTable);
        connection.execute("INSERT INTO schema_version (version) VALUES (0)");
    }
    // On a server set up with initSql, the tables a migration adds become
    // the administrator's and open to technicians as the others are.
    const bool setUpByInitSql =
        connection.dialect() == SqlDialect::Postgres &&
        !connection
             .query(
                 "SELECT 1 FROM pg_catalog.pg_tables WHERE tablename = 'schema_version' "
                 "AND schemaname = current_schema() AND tableowner = $1",
                 {std::string(kAdministratorRole)})
             .empty();
    for (const Migration& m : migrations()) {
        if (m.version <= version) continue;
        for (const std::string& s : migrationStatements(m.version, connection.dialect()))
            connection.script(s);
        connection.execute("UPDATE schema_version SET version = $1", {std::int64_t{m.version}});
        version = m.version;
    }
    if (setUpByInitSql)
        for (const std::string& s : roleStatements())
            connection.script(s);
    transaction.commit();
    return version;
}

std::string initSql() {
    const std::string admin = kAdministratorRole, tech = kTechnicianRole;
    std::string out =
        "-- The archive's tables on a PostgreSQL server, run once by a superuser.\n"
        "-- The administrator role owns the tables; technicians add and read.\n"
        "BEGIN;\n"
        "CREATE ROLE " +
        admin +
        " NOLOGIN;\n"
        "CREATE ROLE " +
        tech + " NOLOGIN;\n" + kVersionTable + ";\n" +
        "INSERT INTO schema_version (version) VALUES (" + std::to_string(kSchemaVersion) + ");\n";
    for (const Migration& m : migrations())
        for (const std::string& s : migrationStatements(m.version, SqlDialect::Postgres))
            out += s + ";\n";
    for (const std::string& s : roleStatements())
        out += s + ";\n";
    out +=
        "COMMIT;\n"
        "-- Each technician logs in with a role of their own in the technicians' role:\n"
        "--   CREATE ROLE alice LOGIN IN ROLE " +
        tech + ";\n";
    return out;
}

}  // namespace qx
