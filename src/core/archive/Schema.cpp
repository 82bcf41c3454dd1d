/*
 * Builds the archive's tables and its changes for two backends, a SQLite file and a PostgreSQL
 * server, from one set of SQL texts. Each text holds brace tokens that archiveSql rewrites for the
 * dialect in use. migrate finds an archive's version and, in one transaction, runs what
 * setupStatements lists: tables of an older layout moved, each migration past the stored version,
 * and on a server the functions and role rights. Each change (a record, a job's take, end, renewal
 * and so on) is an ordered list of steps. On a server functionStatements wraps those steps in one
 * function that change calls; in a file change runs them one by one. A refusal raised either way
 * reaches the caller as a thrown ArchiveStatus, Refused or NotFound.
 */
#include "archive/Schema.h"

#include <string_view>

#include "archive/Store.h"

namespace qx {
namespace {

// Where a statement of a migration runs.
enum class In { Both, Sqlite, Postgres };

// One statement of a migration and where it runs; its text may hold tokens that archiveSql
// replaces, so one text serves both dialects unless `in` limits it, as the FTS5 table and the
// pg_trgm block are limited.
struct Statement {
    In in;
    const char* text;
};

// The statements that bring an archive from the version before to `version`; setupStatements
// follows them with an update of schema_version to this number, inside the same transaction as all
// of them.
struct Migration {
    int version;
    std::vector<Statement> statements;
};

// The migrations as each version shipped them, never changed afterwards: an
// archive made by any version comes out the same. Migrations 1 to 3 name no
// schema; on a server they run with the archive's schema as the search path.
const std::vector<Migration>& migrations() {
    // Built once, on first call. migrationStatements drops In::Sqlite statements on a server and
    // In::Postgres ones in a file; In::Both ones run on each with tokens replaced, e.g. {SEQ}
    // becomes an identity column on a server and INTEGER PRIMARY KEY AUTOINCREMENT in a file.
    static const std::vector<Migration> list = {
        {1,
         {
             {In::Both,
              "CREATE TABLE images (sha256 TEXT PRIMARY KEY, size BIGINT NOT NULL, "
              "zstd {BYTES} NOT NULL)"},
             {In::Both,
              "CREATE TABLE fleet_runs ({SEQ}, id TEXT NOT NULL UNIQUE, recorded_at TEXT NOT NULL, "
              "bench TEXT NOT NULL, user_name TEXT NOT NULL, program_version TEXT NOT NULL, "
              "report TEXT NOT NULL)"},
             // radio: the serial, or for a radio without one the version's
             // own id, so that such radios stay apart.
             {In::Both,
              "CREATE TABLE versions ({SEQ}, id TEXT NOT NULL UNIQUE, radio TEXT NOT NULL, "
              "serial TEXT NOT NULL, "
              "model TEXT NOT NULL, "
              "kind TEXT NOT NULL CHECK (kind IN ('read', 'backup', 'written', 'verified')), "
              "image_sha256 TEXT NOT NULL REFERENCES images (sha256), "
              "recorded_at TEXT NOT NULL, bench TEXT NOT NULL, user_name TEXT NOT NULL, "
              "port TEXT NOT NULL, program_version TEXT NOT NULL, result_code INTEGER NOT NULL, "
              "result_message TEXT NOT NULL, replaces TEXT NOT NULL, fleet_run TEXT NOT NULL, "
              "channel_names TEXT NOT NULL)"},
             {In::Both, "CREATE INDEX versions_by_radio ON versions (radio, seq)"},
             {In::Both,
              "CREATE TABLE notes ({SEQ}, id TEXT NOT NULL UNIQUE, "
              "version_id TEXT NOT NULL REFERENCES versions (id), recorded_at TEXT NOT NULL, "
              "bench TEXT NOT NULL, user_name TEXT NOT NULL, text TEXT NOT NULL)"},
             {In::Both, "CREATE INDEX notes_by_version ON notes (version_id, seq)"},
             {In::Both,
              "CREATE TABLE radio_locks (serial TEXT PRIMARY KEY, bench TEXT NOT NULL, "
              "since TEXT NOT NULL)"},
         }},
        {2,
         {
             {In::Both, "CREATE TABLE radio_search (radio TEXT NOT NULL, text TEXT NOT NULL)"},
             {In::Both,
              "CREATE UNIQUE INDEX radio_search_once ON radio_search (radio, {TEXT_KEY})"},
             {In::Both,
              "INSERT INTO radio_search (radio, text) SELECT DISTINCT radio, LOWER(text) FROM ("
              "SELECT radio, serial AS text FROM versions UNION ALL SELECT radio, bench FROM "
              "versions UNION ALL SELECT radio, channel_names FROM versions) AS texts "
              "WHERE text <> '' ON CONFLICT DO NOTHING"},
         }},
        {3,
         {
             {In::Both,
              "CREATE TABLE jobs ({SEQ}, id TEXT NOT NULL UNIQUE, serial TEXT NOT NULL, "
              "template_name TEXT NOT NULL, "
              "template_sha256 TEXT NOT NULL REFERENCES images (sha256), "
              "table_text TEXT NOT NULL, table_line INTEGER NOT NULL, queued_at TEXT NOT NULL, "
              "bench TEXT NOT NULL, user_name TEXT NOT NULL)"},
             {In::Both, "CREATE INDEX jobs_by_serial ON jobs (serial, seq)"},
             {In::Both,
              "CREATE TABLE job_claims ({SEQ}, job_id TEXT NOT NULL UNIQUE REFERENCES jobs (id), "
              "kind TEXT NOT NULL CHECK (kind IN ('taken', 'cancelled')), "
              "claimed_at TEXT NOT NULL, bench TEXT NOT NULL, user_name TEXT NOT NULL)"},
             {In::Both,
              "CREATE TABLE job_ends ({SEQ}, "
              "job_id TEXT NOT NULL UNIQUE REFERENCES job_claims (job_id), "
              "done INTEGER NOT NULL, result_code INTEGER NOT NULL, "
              "result_message TEXT NOT NULL, ended_at TEXT NOT NULL, bench TEXT NOT NULL, "
              "user_name TEXT NOT NULL)"},
         }},
        // The archive's clock beside the bench's; a lock that names its
        // holder's process; a sound copy of an image beside a damaged one; a
        // row per radio with what its list shows, kept by each record; the
        // search's texts numbered for a trigram index.
        {4,
         {
             {In::Both, "ALTER TABLE {S}versions ADD COLUMN arrived_at TEXT"},
             {In::Both, "ALTER TABLE {S}notes ADD COLUMN arrived_at TEXT"},
             {In::Both, "ALTER TABLE {S}fleet_runs ADD COLUMN arrived_at TEXT"},
             {In::Both, "ALTER TABLE {S}job_ends ADD COLUMN bench_time TEXT"},
             {In::Both, "ALTER TABLE {S}radio_locks ADD COLUMN host TEXT NOT NULL DEFAULT ''"},
             {In::Both, "ALTER TABLE {S}radio_locks ADD COLUMN process BIGINT NOT NULL DEFAULT 0"},
             {In::Both, "ALTER TABLE {S}radio_locks ADD COLUMN holder TEXT NOT NULL DEFAULT ''"},
             {In::Both,
              "CREATE TABLE {S}image_copies ({SEQ}, "
              "sha256 TEXT NOT NULL REFERENCES {S}images (sha256), size BIGINT NOT NULL, "
              "zstd {BYTES} NOT NULL)"},
             {In::Both, "CREATE INDEX image_copies_by_sha256 ON {S}image_copies (sha256, seq)"},
             {In::Both,
              "CREATE TABLE {S}radios (radio TEXT PRIMARY KEY, serial TEXT NOT NULL, "
              "model TEXT NOT NULL, port TEXT NOT NULL, newest_at TEXT NOT NULL, "
              "newest_seq BIGINT NOT NULL, last_read TEXT, last_write TEXT, "
              "versions BIGINT NOT NULL)"},
             {In::Both,
              "CREATE INDEX radios_newest_first ON {S}radios (newest_at DESC, newest_seq DESC)"},
             {In::Both,
              "CREATE INDEX radios_by_model ON {S}radios (model, newest_at DESC, newest_seq DESC)"},
             {In::Both,
              "INSERT INTO {S}radios (radio, serial, model, port, newest_at, newest_seq, "
              "last_read, last_write, versions) SELECT v.radio, v.serial, v.model, v.port, "
              "s.newest_at, s.newest_seq, s.last_read, s.last_write, s.versions FROM ("
              "SELECT radio, MAX(recorded_at) AS newest_at, MAX(seq) AS newest_seq, "
              "MAX(CASE WHEN kind IN ('read', 'backup') THEN recorded_at END) AS last_read, "
              "MAX(CASE WHEN kind IN ('written', 'verified') THEN recorded_at END) AS last_write, "
              "COUNT(*) AS versions FROM {S}versions GROUP BY radio) AS s "
              "JOIN {S}versions v ON v.seq = s.newest_seq"},
             {In::Both, "DROP TABLE {S}radio_search"},
             {In::Both,
              "CREATE TABLE {S}radio_texts ({SEQ}, radio TEXT NOT NULL, text TEXT NOT NULL)"},
             {In::Both,
              "CREATE UNIQUE INDEX radio_texts_once ON {S}radio_texts (radio, {TEXT_KEY})"},
             {In::Sqlite,
              "CREATE VIRTUAL TABLE radio_text_trigrams USING fts5 (text, content = 'radio_texts', "
              "content_rowid = 'seq', tokenize = 'trigram')"},
             {In::Sqlite,
              "CREATE TRIGGER radio_texts_indexed AFTER INSERT ON radio_texts BEGIN "
              "INSERT INTO radio_text_trigrams (rowid, text) VALUES (new.seq, new.text); END"},
             {In::Both,
              "INSERT INTO {S}radio_texts (radio, text) SELECT DISTINCT radio, LOWER(text) FROM ("
              "SELECT radio, serial AS text FROM {S}versions UNION ALL SELECT radio, bench FROM "
              "{S}versions UNION ALL SELECT radio, channel_names FROM {S}versions) AS texts "
              "WHERE text <> '' ON CONFLICT DO NOTHING"},
             // The trigram index where the server has pg_trgm and lets this
             // login add it; the search works without, only slower.
             {In::Postgres,
              "DO $$ DECLARE ops text; BEGIN "
              "BEGIN CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA qx_archive; "
              "EXCEPTION WHEN OTHERS THEN NULL; END; "
              "SELECT n.nspname INTO ops FROM pg_catalog.pg_opclass c "
              "JOIN pg_catalog.pg_namespace n ON n.oid = c.opcnamespace "
              "JOIN pg_catalog.pg_am a ON a.oid = c.opcmethod "
              "WHERE c.opcname = 'gin_trgm_ops' AND a.amname = 'gin' LIMIT 1; "
              "IF ops IS NOT NULL THEN EXECUTE pg_catalog.format('CREATE INDEX "
              "radio_texts_trigrams "
              "ON qx_archive.radio_texts USING gin (text %I.gin_trgm_ops)', ops); END IF; END $$"},
             {In::Both, "CREATE INDEX jobs_newest_first ON {S}jobs (queued_at DESC, seq DESC)"},
         }},
        // A job taken more than once: each take an attempt of its own with
        // a lease its bench renews, each end, release and cancel a row of
        // its own. What schema 4 kept moves over whole: a claim is the
        // first attempt (its lease ran out when it was taken, as no bench
        // renews one taken before leases), an end that attempt's end.
        {5,
         {
             {In::Both,
              "CREATE TABLE {S}job_attempts ({SEQ}, id TEXT NOT NULL UNIQUE, "
              "job_id TEXT NOT NULL REFERENCES {S}jobs (id), attempt INTEGER NOT NULL, "
              "taken_at TEXT NOT NULL, bench TEXT NOT NULL, user_name TEXT NOT NULL, "
              "lease_until TEXT NOT NULL, UNIQUE (job_id, attempt))"},
             {In::Both,
              "CREATE TABLE {S}job_renewals ({SEQ}, "
              "attempt_id TEXT NOT NULL REFERENCES {S}job_attempts (id), "
              "renewed_at TEXT NOT NULL, lease_until TEXT NOT NULL, bench TEXT NOT NULL, "
              "user_name TEXT NOT NULL)"},
             {In::Both,
              "CREATE INDEX job_renewals_by_attempt ON {S}job_renewals (attempt_id, lease_until)"},
             {In::Both,
              "CREATE TABLE {S}job_results ({SEQ}, "
              "attempt_id TEXT NOT NULL UNIQUE REFERENCES {S}job_attempts (id), "
              "done INTEGER NOT NULL, result_code INTEGER NOT NULL, "
              "result_message TEXT NOT NULL, ended_at TEXT NOT NULL, bench TEXT NOT NULL, "
              "user_name TEXT NOT NULL, bench_time TEXT)"},
             {In::Both,
              "CREATE TABLE {S}job_releases ({SEQ}, "
              "attempt_id TEXT NOT NULL UNIQUE REFERENCES {S}job_attempts (id), "
              "released_at TEXT NOT NULL, bench TEXT NOT NULL, user_name TEXT NOT NULL, "
              "why TEXT NOT NULL)"},
             {In::Both,
              "CREATE TABLE {S}job_cancels ({SEQ}, job_id TEXT NOT NULL UNIQUE "
              "REFERENCES {S}jobs (id), cancelled_at TEXT NOT NULL, bench TEXT NOT NULL, "
              "user_name TEXT NOT NULL)"},
             {In::Both,
              "INSERT INTO {S}job_attempts (id, job_id, attempt, taken_at, bench, user_name, "
              "lease_until) SELECT job_id || '/1', job_id, 1, claimed_at, bench, user_name, "
              "claimed_at FROM {S}job_claims WHERE kind = 'taken' ORDER BY seq"},
             {In::Both,
              "INSERT INTO {S}job_results (attempt_id, done, result_code, result_message, "
              "ended_at, bench, user_name, bench_time) SELECT job_id || '/1', done, result_code, "
              "result_message, ended_at, bench, user_name, bench_time FROM {S}job_ends "
              "ORDER BY seq"},
             {In::Both,
              "INSERT INTO {S}job_cancels (job_id, cancelled_at, bench, user_name) SELECT job_id, "
              "claimed_at, bench, user_name FROM {S}job_claims WHERE kind = 'cancelled' "
              "ORDER BY seq"},
             {In::Both, "DROP TABLE {S}job_ends"},
             {In::Both, "DROP TABLE {S}job_claims"},
             // The functions that wrote them; those of this version follow.
             {In::Postgres, "DROP FUNCTION IF EXISTS {S}take_job(text, text, text)"},
             {In::Postgres,
              "DROP FUNCTION IF EXISTS {S}end_job(text, bigint, bigint, text, text, text, text)"},
         }},
    };
    // setupStatements walks this list as given, skipping versions at or below the stored one, and
    // sets schema_version after each; the ascending order is what makes that number mean every
    // earlier migration ran.
    return list;
}

// Made only for an archive at version 0, with a single row 0 that each migration's update then
// raises; versionIn reads MAX(version) of it. On a server the SET LOCAL search_path issued before
// it places it in the archive's schema.
constexpr const char* kVersionTable = "CREATE TABLE schema_version (version INTEGER NOT NULL)";

// The tables a program of schema 3 or before may have made in a login's own
// schema, which setting up moves into the archive's.
constexpr const char* kLegacyTables[] = {
    "schema_version", "images",       "fleet_runs", "versions",   "notes",
    "radio_locks",    "radio_search", "jobs",       "job_claims", "job_ends"};

// The archive's tables, for their owner and rights.
constexpr const char* kTables[] = {"schema_version", "images",       "image_copies", "fleet_runs",
                                   "versions",       "notes",        "radio_locks",  "radios",
                                   "radio_texts",    "jobs",         "job_attempts", "job_renewals",
                                   "job_results",    "job_releases", "job_cancels"};

// A step of a change: a rule (a query naming what it refuses, no row when the
// rule holds), a statement adding rows, the server's lock that queues its
// callers one by one (a SQLite file's write transaction does so already),
// or the result.
struct Step {
    // How each kind is carried out: Refuse and NotFound raise their query's first row as a Refused
    // or NotFound failure, Run executes, Serialize takes kJobsLock on a server and is skipped in a
    // file, and Result gives its rows as the change's answer.
    enum Kind { Refuse, NotFound, Run, Serialize, Result } kind;
    // The step's text with its tokens still in it; archiveSql resolves them for the dialect each
    // time the step runs or is made into a function.
    std::string sql;
};

struct Change {
    // The enumerator changeOf looks a change up by.
    ArchiveChange which;
    // The function's name within the archive's schema on a server; functionName and signature put
    // the schema in front of it.
    const char* function;
    // Their count also sets how many placeholders change passes: keep_image's three types give
    // ($1, $2, $3).
    std::vector<const char*> types;  // of the parameters, on a server
    // The SQL type of each row the server function returns as SETOF; the Result step's query
    // yields rows of that single column.
    const char* returns;
    // Run in order. In every change listed, each refusing step comes before any Run step, so a
    // refusal comes before anything is written.
    std::vector<Step> steps;
};

// What queues, takes, ends, renews, releases and cancels jobs waits its
// turn, so that each finds the jobs as the one before left them.
constexpr const char* kJobsLock =
    "SELECT pg_advisory_xact_lock(hashtextextended('qx-archive-jobs', 0))";

// The attempt an end is for (end_job's $1, $7, $5, $8): the one it names,
// else the latest this login (and bench, when given) made.
constexpr const char* kEndedAttempt =
    "(SELECT t.* FROM {S}job_attempts t WHERE t.job_id = $1 AND t.attempt = CASE WHEN $8 > 0 "
    "THEN $8 ELSE (SELECT MAX(b.attempt) FROM {S}job_attempts b WHERE b.job_id = $1 AND "
    "b.user_name = {USER:$7} AND ($5 = '' OR b.bench = $5)) END) a";

// The rules on a time a bench gives.
std::vector<Step> timeRules(const std::string& param, const std::string& thing) {
    // The name is spliced into a single-quoted SQL literal, so each quote is doubled: "the job's
    // end" becomes the job''s end, and the refusal reads back with one quote.
    std::string what;
    for (char c : thing)
        what += c == '\'' ? std::string("''") : std::string(1, c);
    // Two rules, in order: the first refuses any text that {TIME:} finds to be no archive time,
    // the second any time later than {LATEST}, the archive's now plus kClockSkewMinutes. Comparing
    // as text works because both sides have the fixed form YYYY-MM-DDTHH:MM:SS.mmmZ. The param is
    // a placeholder such as $6, so the message quotes the bench's own value.
    return {
        {Step::Refuse,
         "SELECT '" + what + " is dated ' || " + param +
             " || ', which is no time as the archive writes one' WHERE NOT {TIME:" + param + "}"},
        {Step::Refuse, "SELECT '" + what + " is dated ' || " + param +
                           " || ', later than the archive''s clock allows (it is ' || {NOW} || "
                           "' there)' WHERE " +
                           param + " > {LATEST}"},
    };
}

// Appends b to a copy of a, keeping order, so that a change can put timeRules ahead of, between or
// after its own steps.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each change as an ordered list of steps. change runs the list directly in a file, and
// functionStatements wraps it as a server function; both read this same list, so a step added here
// reaches both backends. Every change that queues, takes, cancels, ends, renews or releases jobs
// starts with Serialize, so on a server two benches doing so at once are ordered by kJobsLock,
// held until their transaction ends.
const std::vector<Change>& changes() {
    // take_job's attempt number is the latest attempt plus one, and its id joins the two. A job J7
    // never taken gives COALESCE(NULL, 0) + 1, so J7/1, the same form migration 5 gave old claims;
    // a job taken twice before gives J7/3. Two benches racing for that number meet UNIQUE (job_id,
    // attempt), and ON CONFLICT DO NOTHING leaves the second with no row, which is its answer that
    // nothing was taken.
    static const std::vector<Change> list = {
        {ArchiveChange::KeepImage,
         "keep_image",
         {"text", "bigint", "bytea"},
         "bigint",
         {{Step::Result,
           "INSERT INTO {S}images (sha256, size, zstd) VALUES ($1, $2, $3) "
           "ON CONFLICT (sha256) DO NOTHING RETURNING size"}}},
        {ArchiveChange::KeepImageCopy,
         "keep_image_copy",
         {"text", "bigint", "bytea"},
         "bigint",
         {{Step::Result,
           "INSERT INTO {S}image_copies (sha256, size, zstd) VALUES ($1, $2, $3) RETURNING seq"}}},
        {ArchiveChange::RecordVersion,
         "record_version",
         {"text", "text", "text", "text", "text", "text", "text", "text", "text", "text", "bigint",
          "text", "text", "text", "text"},
         "bigint",
         timeRules("$6", "the version") +
             std::vector<Step>{
                 {Step::Refuse,
                  "SELECT 'the version replaces ' || id || ', a version of another radio' "
                  "FROM {S}versions WHERE id = $13 AND radio <> CASE WHEN $2 = '' THEN $1 ELSE $2 "
                  "END"},
                 // No ON CONFLICT: a version sent twice at once is added by
                 // one of the two, and the other finds it there.
                 {Step::Run,
                  "INSERT INTO {S}versions (id, radio, serial, model, kind, image_sha256, "
                  "recorded_at, bench, user_name, port, program_version, result_code, "
                  "result_message, replaces, fleet_run, channel_names, arrived_at) VALUES ($1, "
                  "CASE WHEN $2 = '' THEN $1 ELSE $2 END, $2, $3, $4, $5, $6, $7, {USER:$8}, $9, "
                  "$10, $11, $12, $13, $14, $15, {NOW})"},
                 // Lowercased once here, so that the search compares without
                 // converting.
                 {Step::Run,
                  "INSERT INTO {S}radio_texts (radio, text) SELECT DISTINCT radio, LOWER(text) "
                  "FROM (SELECT radio, serial AS text FROM {S}versions WHERE id = $1 UNION ALL "
                  "SELECT radio, bench FROM {S}versions WHERE id = $1 UNION ALL SELECT radio, "
                  "channel_names FROM {S}versions WHERE id = $1) AS texts WHERE text <> '' "
                  "ON CONFLICT DO NOTHING"},
                 // The radio's row counts each version once, in the order
                 // they arrive, whichever of two benches commits first.
                 {Step::Run,
                  "INSERT INTO {S}radios AS r (radio, serial, model, port, newest_at, newest_seq, "
                  "last_read, last_write, versions) SELECT radio, serial, model, port, "
                  "recorded_at, seq, CASE WHEN kind IN ('read', 'backup') THEN recorded_at END, "
                  "CASE WHEN kind IN ('written', 'verified') THEN recorded_at END, 1 "
                  "FROM {S}versions WHERE id = $1 ON CONFLICT (radio) DO UPDATE SET "
                  "serial = CASE WHEN excluded.newest_seq > r.newest_seq THEN excluded.serial "
                  "ELSE r.serial END, "
                  "model = CASE WHEN excluded.newest_seq > r.newest_seq THEN excluded.model "
                  "ELSE r.model END, "
                  "port = CASE WHEN excluded.newest_seq > r.newest_seq THEN excluded.port "
                  "ELSE r.port END, "
                  "newest_at = CASE WHEN excluded.newest_at > r.newest_at THEN excluded.newest_at "
                  "ELSE r.newest_at END, "
                  "newest_seq = CASE WHEN excluded.newest_seq > r.newest_seq "
                  "THEN excluded.newest_seq ELSE r.newest_seq END, "
                  "last_read = CASE WHEN r.last_read IS NULL OR excluded.last_read > r.last_read "
                  "THEN COALESCE(excluded.last_read, r.last_read) ELSE r.last_read END, "
                  "last_write = CASE WHEN r.last_write IS NULL OR excluded.last_write > "
                  "r.last_write THEN COALESCE(excluded.last_write, r.last_write) "
                  "ELSE r.last_write END, "
                  "versions = r.versions + 1"},
                 {Step::Result, "SELECT seq FROM {S}versions WHERE id = $1"},
             }},
        {ArchiveChange::AddNote,
         "add_note",
         {"text", "text", "text", "text", "text", "text"},
         "bigint",
         timeRules("$3", "the note") +
             std::vector<Step>{
                 {Step::NotFound,
                  "SELECT 'the archive holds no version ' || $2 || ' to note' "
                  "WHERE NOT EXISTS (SELECT 1 FROM {S}versions WHERE id = $2)"},
                 {Step::Run,
                  "INSERT INTO {S}notes (id, version_id, recorded_at, bench, user_name, text, "
                  "arrived_at) VALUES ($1, $2, $3, $4, {USER:$5}, $6, {NOW})"},
                 {Step::Result, "SELECT seq FROM {S}notes WHERE id = $1"},
             }},
        {ArchiveChange::RecordFleetRun,
         "record_fleet_run",
         {"text", "text", "text", "text", "text", "text"},
         "bigint",
         timeRules("$2", "the fleet run") +
             std::vector<Step>{
                 {Step::Run,
                  "INSERT INTO {S}fleet_runs (id, recorded_at, bench, user_name, program_version, "
                  "report, arrived_at) VALUES ($1, $2, $3, {USER:$4}, $5, $6, {NOW})"},
                 {Step::Result, "SELECT seq FROM {S}fleet_runs WHERE id = $1"},
             }},
        {ArchiveChange::QueueJob,
         "queue_job",
         {"text", "text", "text", "text", "text", "bigint", "text", "text"},
         "bigint",
         {
             // Two benches queueing at once must not both see a serial free.
             {Step::Serialize, kJobsLock},
             {Step::Refuse,
              "SELECT 'a job needs an id and a serial number' WHERE $1 = '' OR $2 = ''"},
             {Step::Refuse,
              "SELECT 'radio ' || j.serial || ' has a job waiting already (' || j.template_name "
              "|| ', line ' || j.table_line || ', queued ' || j.queued_at || CASE WHEN s.done = 0 "
              "THEN ', waiting to be written again after it failed' ELSE '' END || '); a waiting "
              "job is cancelled before another is queued' FROM ({JOB_STATES}) s JOIN {S}jobs j "
              "ON j.id = s.job_id WHERE s.serial = $2 AND s.state = 'waiting'"},
             {Step::Run,
              "INSERT INTO {S}jobs (id, serial, template_name, template_sha256, table_text, "
              "table_line, queued_at, bench, user_name) VALUES ($1, $2, $3, $4, $5, $6, {NOW}, "
              "$7, {USER:$8})"},
             {Step::Result, "SELECT seq FROM {S}jobs WHERE id = $1"},
         }},
        // An attempt's number is unique per job: of any number of benches
        // that find the job waiting, exactly one adds the next attempt.
        {ArchiveChange::TakeJob,
         "take_job",
         {"text", "text", "text", "bigint"},
         "text",
         {
             {Step::Serialize, kJobsLock},
             {Step::Refuse, "SELECT 'a lease lasts a while, not ' || $4 || ' ms' WHERE $4 <= 0"},
             {Step::Result,
              "INSERT INTO {S}job_attempts (id, job_id, attempt, taken_at, bench, user_name, "
              "lease_until) SELECT s.job_id || '/' || (COALESCE(s.attempt, 0) + 1), s.job_id, "
              "COALESCE(s.attempt, 0) + 1, {NOW}, $2, {USER:$3}, {AFTER:$4} FROM ({JOB_STATES}) s "
              "WHERE s.serial = $1 AND s.state = 'waiting' ORDER BY s.seq LIMIT 1 "
              "ON CONFLICT DO NOTHING RETURNING id"},
         }},
        {ArchiveChange::CancelJobs,
         "cancel_jobs",
         {"text", "text", "text"},
         "text",
         {
             {Step::Serialize, kJobsLock},
             {Step::Result,
              "INSERT INTO {S}job_cancels (job_id, cancelled_at, bench, user_name) "
              "SELECT s.job_id, {NOW}, $2, {USER:$3} FROM ({JOB_STATES}) s WHERE s.serial = $1 "
              "AND s.state = 'waiting' ON CONFLICT DO NOTHING RETURNING job_id"},
         }},
        // An attempt ends once; sent again, its end changes nothing, so the
        // rules on who ends it and how hold only while it has not ended. An
        // attempt another has taken over since, or that was released, still
        // keeps its end: done, it makes the job done unless another attempt
        // followed (the radio holds it); failed, it changes nothing.
        {ArchiveChange::EndJob,
         "end_job",
         {"text", "bigint", "bigint", "text", "text", "text", "text", "bigint"},
         "text",
         std::vector<Step>{
             {Step::Serialize, kJobsLock},
             {Step::NotFound,
              "SELECT 'the archive holds no job ' || $1 "
              "WHERE NOT EXISTS (SELECT 1 FROM {S}jobs WHERE id = $1)"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' was never taken; only a taken job ends' "
              "WHERE NOT EXISTS (SELECT 1 FROM {S}job_attempts WHERE job_id = $1)"},
             {Step::Refuse,
              "SELECT 'a job ends done (1) or failed (0), not ' || $2 "
              "WHERE $2 NOT IN (0, 1)"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' was never taken a ' || $8 || '. time' WHERE $8 > 0 AND "
              "NOT EXISTS (SELECT 1 FROM {S}job_attempts WHERE job_id = $1 AND attempt = $8)"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' was taken by ' || a.user_name || ' at bench ' || "
              "a.bench || '; only that login and bench end it' FROM {S}job_attempts a "
              "WHERE a.job_id = $1 AND a.attempt = $8 AND (a.user_name <> {USER:$7} OR "
              "($5 <> '' AND a.bench <> $5)) AND NOT EXISTS (SELECT 1 FROM {S}job_results r "
              "WHERE r.attempt_id = a.id)"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' was taken by ' || s.user_name || ' at bench ' || "
              "s.bench || '; only that login and bench end it' FROM ({JOB_STATES}) s "
              "WHERE s.job_id = $1 AND $8 <= 0 AND NOT EXISTS (SELECT 1 FROM {S}job_attempts b "
              "WHERE b.job_id = $1 AND b.user_name = {USER:$7} AND ($5 = '' OR b.bench = $5))"},
         } + timeRules("$6", "the job's end") +
             std::vector<Step>{
                 {Step::Refuse,
                  "SELECT 'job ' || $1 || ' cannot end done: no written version of radio ' || "
                  "j.serial || ' was recorded by ' || a.user_name || ' since the job was taken "
                  "(' || a.taken_at || ')' FROM " +
                      std::string(kEndedAttempt) +
                      " JOIN {S}jobs j ON j.id = a.job_id WHERE $2 = 1 AND NOT EXISTS (SELECT 1 "
                      "FROM {S}versions v WHERE v.radio = j.serial AND v.kind = 'written' AND "
                      "v.user_name = a.user_name AND COALESCE(v.arrived_at, v.recorded_at) >= "
                      "a.taken_at) AND NOT EXISTS (SELECT 1 FROM {S}job_results r "
                      "WHERE r.attempt_id = a.id)"},
                 {Step::Result,
                  "INSERT INTO {S}job_results (attempt_id, done, result_code, result_message, "
                  "ended_at, bench, user_name, bench_time) SELECT a.id, $2, $3, $4, {NOW}, "
                  "a.bench, {USER:$7}, $6 FROM " +
                      std::string(kEndedAttempt) +
                      " WHERE a.id IS NOT NULL ON CONFLICT (attempt_id) DO NOTHING "
                      "RETURNING attempt_id"},
             }},
        // Only the login and bench that took the job renew its lease, and
        // only while their attempt is the job's latest and still open: a
        // lease that ran out is renewed as long as no other bench took the
        // job meanwhile.
        {ArchiveChange::RenewLease,
         "renew_lease",
         {"text", "text", "text", "bigint"},
         "text",
         {
             {Step::Serialize, kJobsLock},
             {Step::NotFound,
              "SELECT 'the archive holds no job ' || $1 "
              "WHERE NOT EXISTS (SELECT 1 FROM {S}jobs WHERE id = $1)"},
             {Step::Refuse, "SELECT 'a lease lasts a while, not ' || $4 || ' ms' WHERE $4 <= 0"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' was never taken' WHERE NOT EXISTS (SELECT 1 FROM "
              "{S}job_attempts WHERE job_id = $1)"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' was taken by ' || s.user_name || ' at bench ' || s.bench "
              "|| ' at ' || s.taken_at || '; only that login and bench renew its lease' "
              "FROM ({JOB_STATES}) s WHERE s.job_id = $1 AND (s.user_name <> {USER:$3} OR "
              "s.bench <> $2)"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' was released by ' || s.released_by || ' at ' || "
              "s.released_at || CASE WHEN s.release_why <> '' THEN ' (' || s.release_why || ')' "
              "ELSE '' END FROM ({JOB_STATES}) s WHERE s.job_id = $1 AND s.released_at IS NOT "
              "NULL"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' has ended ' || CASE WHEN s.done = 1 THEN 'done' ELSE "
              "'failed' END FROM ({JOB_STATES}) s WHERE s.job_id = $1 AND s.done IS NOT NULL"},
             {Step::Refuse,
              "SELECT 'job ' || $1 || ' was cancelled at ' || s.cancelled_at FROM ({JOB_STATES}) "
              "s WHERE s.job_id = $1 AND s.cancelled_at IS NOT NULL"},
             {Step::Result,
              "INSERT INTO {S}job_renewals (attempt_id, renewed_at, lease_until, bench, "
              "user_name) SELECT s.attempt_id, {NOW}, {AFTER:$4}, $2, {USER:$3} FROM "
              "({JOB_STATES}) s WHERE s.job_id = $1 RETURNING lease_until"},
         }},
        // Whoever may cancel a job may release it: the taking bench is gone,
        // and the job waits again at once. The archive stamps who.
        {ArchiveChange::ReleaseJobs,
         "release_jobs",
         {"text", "text", "text", "text"},
         "text",
         {
             {Step::Serialize, kJobsLock},
             {Step::Result,
              "INSERT INTO {S}job_releases (attempt_id, released_at, bench, user_name, why) "
              "SELECT s.attempt_id, {NOW}, $3, {USER:$4}, $2 FROM ({JOB_STATES}) s "
              "WHERE s.serial = $1 AND s.attempt_id IS NOT NULL AND s.done IS NULL AND "
              "s.released_at IS NULL AND s.cancelled_at IS NULL "
              "ON CONFLICT DO NOTHING RETURNING attempt_id"},
         }},
    };
    // end_job finds its attempt through kEndedAttempt. With $8 = 2 it is attempt 2 of job $1; with
    // $8 = 0 it is the highest attempt made by this login, and made on bench $5 when $5 is not
    // empty. When no attempt matches, or its end is already recorded (unique attempt_id), the
    // insert adds nothing and the function returns no row.
    return list;
}

// A linear search of the list by enumerator; an enumerator with no entry gets the first change in
// the list, keep_image.
const Change& changeOf(ArchiveChange which) {
    for (const Change& c : changes())
        if (c.which == which) return c;
    return changes().front();
}

// Wraps a time expression so that both dialects write the same text: the server's to_char in UTC,
// and SQLite's strftime, whose %f gives seconds with three decimals. In a file `when` is spliced
// in as strftime's remaining arguments, so it may be 'now' or 'now', '+5 minutes'.
std::string archiveTimeOf(const std::string& when, bool server) {
    return server
               ? "to_char((" + when + ") AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"
               : "strftime('%Y-%m-%dT%H:%M:%fZ', " + when + ")";
}

// Resolves one token found between braces; `token` is the text without them.
std::string replaced(std::string_view token, bool server) {
    // {S} puts the archive's schema and a dot in front of a server's table names, and vanishes in
    // a file, which has a single namespace.
    if (token == "S") return server ? std::string(kArchiveSchema) + "." : "";
    if (token == "SEQ")
        return server ? "seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
                      : "seq INTEGER PRIMARY KEY AUTOINCREMENT";
    if (token == "BYTES") return server ? "BYTEA" : "BLOB";
    // The unique index on a radio's search texts keys a server's rows on md5 of the text and a
    // file's on the text itself.
    if (token == "TEXT_KEY") return server ? "md5(text)" : "text";
    // The archive's own clock, never the bench's; SQLite's 'now' is UTC, as the server's time is
    // made by archiveTimeOf.
    if (token == "NOW") return archiveTimeOf(server ? "now()" : "'now'", server);
    // kClockSkewMinutes as interval text: a value of 5 would give "5 minutes", used both in a
    // server interval literal and as SQLite's modifier '+5 minutes'.
    const std::string skew = std::to_string(kClockSkewMinutes) + " minutes";
    if (token == "LATEST")
        return archiveTimeOf(server ? "now() + interval '" + skew + "'" : "'now', '+" + skew + "'",
                             server);
    // On a server the login that runs the function, session_user and not current_user, which
    // inside a SECURITY DEFINER function is its owner; whatever the bench sent is ignored there.
    // In a file it is the named parameter itself, so {USER:$8} becomes $8.
    if (token.starts_with("USER:")) return server ? "session_user" : std::string(token.substr(5));
    // A lease end p milliseconds from now: in a file p = 90000 builds the modifier '+90.0
    // seconds'; on a server p multiplies an interval of one millisecond.
    if (token.starts_with("AFTER:")) {
        const std::string p(token.substr(6));
        return archiveTimeOf(server
                                 ? "now() + " + p + "::double precision * interval '1 millisecond'"
                                 : "'now', '+' || (" + p + " / 1000.0) || ' seconds'",
                             server);
    }
    // Inlines jobStatesSql as a subquery, its own {NOW} and {S} resolved by a nested archiveSql.
    // Replaced text is appended without being scanned again, so this call is where such nesting
    // happens.
    if (token == "JOB_STATES")
        return archiveSql(jobStatesSql(), server ? SqlDialect::Postgres : SqlDialect::Sqlite);
    // In a file, strftime with a modifier that changes nothing rewrites the value in the archive's
    // form, and IS compares that to the original. Text that is no time gives NULL, and a time not
    // written exactly that way gives a different text; either fails the rule.
    if (token.starts_with("TIME:")) {
        const std::string p(token.substr(5));
        // A form check first, so that the server converts only what may be
        // a time; the conversion back then refuses a day that does not exist.
        return server
                   ? "(CASE WHEN " + p +
                         " ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z$' "
                         "THEN to_char(" +
                         p + "::timestamp, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') = " + p +
                         " ELSE false END)"
                   : "(strftime('%Y-%m-%dT%H:%M:%fZ', " + p + ", '+0 seconds') IS " + p + ")";
    }
    // Any other text between braces is put back with its braces, so braces that hold no token pass
    // through: "{4}" comes back as "{4}".
    return "{" + std::string(token) + "}";
}

// A double-quoted identifier with each inner quote doubled, e.g. a schema named a"b becomes
// "a""b"; it is used for the legacy schema, whose name is read from the server rather than fixed
// here.
std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string functionName(const Change& c) {
    return std::string(kArchiveSchema) + "." + c.function;
}

// The name with its parameter types, as CREATE OR REPLACE, ALTER FUNCTION and GRANT need to tell
// functions of one name apart: keep_image gives the schema's keep_image(text, bigint, bytea).
std::string signature(const Change& c) {
    std::string out = functionName(c) + "(";
    for (std::size_t i = 0; i < c.types.size(); ++i)
        out += (i ? ", " : "") + std::string(c.types[i]);
    return out + ")";
}

// The functions of the archive's schema on a server: each change, the
// refusal its rules raise, and the radio's write lock (a server's advisory
// lock, gone with the connection that holds it, and a row naming the bench).
std::vector<std::string> functionStatements() {
    std::vector<std::string> out;
    // Every change's function runs with its owner's rights and a search path of pg_catalog and
    // pg_temp alone, so it reaches the archive's tables only by the schema-qualified names that
    // {S} writes.
    const std::string fixed =
        " SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $change$\n";
    // Raises a message that starts with the failure in brackets, such as [refused] followed by the
    // rule's text; refusalIn looks for exactly these marks to turn the server's error back into a
    // Refused or NotFound status.
    out.push_back(
        archiveSql("CREATE OR REPLACE FUNCTION {S}refuse(failure text, message text) RETURNS void "
                   "LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$ BEGIN "
                   "RAISE EXCEPTION USING MESSAGE = '[' || failure || '] ' || message; END $$",
                   SqlDialect::Postgres));
    // Each change's steps as the file runs them, in a function that keeps
    // its statements' plans for the connection's life.
    for (const Change& c : changes()) {
        std::string body = "BEGIN\n";
        for (const Step& s : c.steps) {
            const std::string sql = archiveSql(s.sql, SqlDialect::Postgres);
            switch (s.kind) {
                case Step::Refuse:
                case Step::NotFound:
                    // PERFORM calls refuse once for each row of the rule's query, with the row's
                    // text as m: a rule that holds returns no row and raises nothing, and one that
                    // fails raises at its first row.
                    body += "PERFORM " + std::string(kArchiveSchema) + ".refuse('" +
                            (s.kind == Step::Refuse ? "refused" : "not found") + "', m) FROM (" +
                            sql + ") AS refusal (m);\n";
                    break;
                case Step::Run:
                    body += sql + ";\n";
                    break;
                case Step::Serialize:
                    // kJobsLock begins with SELECT; dropping the text up to the first space leaves
                    // the call itself for PERFORM, which discards its result.
                    body += "PERFORM " + sql.substr(sql.find(' ') + 1) + ";\n";
                    break;
                case Step::Result:
                    // RETURN QUERY adds the rows to the function's result set, which the caller
                    // receives when the function ends.
                    body += "RETURN QUERY " + sql + ";\n";
                    break;
            }
        }
        // Replacing a function of the same signature keeps its owner and the grants given before;
        // a different parameter list makes a second function, which is why migration 5 drops the
        // older take_job and end_job.
        out.push_back("CREATE OR REPLACE FUNCTION " + signature(c) + " RETURNS SETOF " + c.returns +
                      " LANGUAGE plpgsql" + fixed + body + "END\n$change$");
    }
    // Tries a session-level advisory lock keyed on a hash of 'qx-radio:' and the serial, so it
    // lasts until released or until the connection closes. Only when the lock is got is the
    // radio's row upserted with this bench and the archive's time. The answer is held, plus the
    // bench and since of the row the join finds for the serial.
    out.push_back(archiveSql(
        "CREATE OR REPLACE FUNCTION {S}lock_radio(text, text) "
        "RETURNS TABLE (held boolean, bench text, since text) LANGUAGE sql" +
            fixed +
            "WITH got AS (SELECT pg_try_advisory_lock(hashtextextended('qx-radio:' || $1, 0)) "
            "AS held), mark AS (INSERT INTO {S}radio_locks (serial, bench, since) "
            "SELECT $1, $2, {NOW} FROM got WHERE got.held ON CONFLICT (serial) DO UPDATE "
            "SET bench = excluded.bench, since = excluded.since RETURNING 1) "
            "SELECT got.held, l.bench, l.since FROM got LEFT JOIN {S}radio_locks l "
            "ON l.serial = $1\n$change$",
        SqlDialect::Postgres));
    // Unlocks and reports whether this session held the lock. The row is deleted only when the
    // unlock succeeded and the row names this bench, so a session that did not hold the lock
    // leaves the row in place.
    out.push_back(archiveSql(
        "CREATE OR REPLACE FUNCTION {S}release_radio(text, text) RETURNS SETOF boolean "
        "LANGUAGE sql" +
            fixed +
            "WITH freed AS (SELECT pg_advisory_unlock(hashtextextended('qx-radio:' || $1, 0)) "
            "AS was), gone AS (DELETE FROM {S}radio_locks WHERE serial = $1 AND bench = $2 AND "
            "(SELECT was FROM freed) RETURNING 1) SELECT was FROM freed\n$change$",
        SqlDialect::Postgres));
    return out;
}

// Who owns the archive on a server and what technicians may do: read every
// table, and write only through the functions.
std::vector<std::string> roleStatements() {
    const std::string admin = kAdministratorRole, tech = kTechnicianRole, schema = kArchiveSchema;
    // The schema belongs to the administrator role and PUBLIC loses all rights on it; technicians
    // get USAGE so that they can reach the objects in it.
    std::vector<std::string> out = {
        "ALTER SCHEMA " + schema + " OWNER TO " + admin,
        "REVOKE ALL ON SCHEMA " + schema + " FROM PUBLIC",
        "GRANT USAGE ON SCHEMA " + schema + " TO " + tech,
    };
    // Each table is owned by the administrator, every right is taken from PUBLIC and technicians,
    // and then SELECT alone is given back, so technicians write only through the functions, which
    // run with their owner's rights.
    for (const char* table : kTables) {
        const std::string t = schema + "." + table;
        out.push_back("ALTER TABLE " + t + " OWNER TO " + admin);
        out.push_back("REVOKE ALL ON " + t + " FROM PUBLIC, " + tech);
        out.push_back("GRANT SELECT ON " + t + " TO " + tech);
    }
    std::vector<std::string> functions = {schema + ".refuse(text, text)",
                                          schema + ".lock_radio(text, text)",
                                          schema + ".release_radio(text, text)"};
    for (const Change& c : changes())
        functions.push_back(signature(c));
    for (const std::string& f : functions) {
        out.push_back("ALTER FUNCTION " + f + " OWNER TO " + admin);
        out.push_back("REVOKE ALL ON FUNCTION " + f + " FROM PUBLIC");
        // refuse gets no grant: technicians reach it only from inside the other functions, which
        // run as its owner.
        if (!f.starts_with(schema + ".refuse("))
            out.push_back("GRANT EXECUTE ON FUNCTION " + f + " TO " + tech);
    }
    return out;
}

// Where a connection finds the archive: its version, and on a server the
// schema of an archive of schema 3 or before (empty: the archive's own).
struct Found {
    // 0 when no version table is found or it holds no row.
    int version = 0;
    std::string legacySchema;
};

// MAX over the table's rows, read back as text; an empty or NULL answer, as from a table with no
// row, counts as 0, and text that stoi cannot read ends in SqlError.
int versionIn(SqlConnection& c, const std::string& table) {
    const SqlRows rows = c.query("SELECT MAX(version) FROM " + table);
    if (rows.empty() || !rows[0][0]) return 0;
    try {
        return std::stoi(*rows[0][0]);
    } catch (const std::exception&) {
        throw SqlError("the archive's schema version is no number: " + *rows[0][0], false);
    }
}

Found locate(SqlConnection& c) {
    Found out;
    // In a file the version table sits in the one namespace, and there is never a legacy schema.
    if (c.dialect() == SqlDialect::Sqlite) {
        if (!c.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")
                 .empty())
            out.version = versionIn(c, "schema_version");
        return out;
    }
    if (!c.query("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = $1 AND "
                 "tablename = 'schema_version'",
                 {std::string(kArchiveSchema)})
             .empty()) {
        // An archive in its own schema is taken as it is, even if an older version table can still
        // be found on the search path.
        out.version = versionIn(c, std::string(kArchiveSchema) + ".schema_version");
        return out;
    }
    // Where the search path finds a version table, as a program of schema 3
    // or before found its own.
    const SqlRows legacy = c.query(
        "SELECT n.nspname FROM pg_catalog.pg_class t JOIN pg_catalog.pg_namespace n "
        "ON n.oid = t.relnamespace WHERE t.oid = pg_catalog.to_regclass('schema_version')");
    // No version table on the search path: version 0 and no legacy schema, which migrate sets up
    // as a new archive.
    if (legacy.empty() || !legacy[0][0]) return out;
    out.legacySchema = *legacy[0][0];
    // quotedName keeps the found schema name intact whatever characters it holds.
    out.version = versionIn(c, quotedName(out.legacySchema) + ".schema_version");
    return out;
}

// May this login hand the archive to the administrator role and open it to
// technicians? Only where the roles are there and it acts for the first.
bool rolesHere(SqlConnection& c) {
    // Yields a row only when both roles exist and the current user is a superuser or a member of
    // the administrator role, which roleStatements needs in order to give the tables and functions
    // to that role.
    return !c.query(
                 "SELECT 1 FROM pg_catalog.pg_roles a, pg_catalog.pg_roles t "
                 "WHERE a.rolname = $1 AND t.rolname = $2 AND ((SELECT rolsuper FROM "
                 "pg_catalog.pg_roles WHERE rolname = current_user) OR "
                 "pg_catalog.pg_has_role(current_user, a.oid, 'MEMBER'))",
                 {std::string(kAdministratorRole), std::string(kTechnicianRole)})
                .empty();
}

// Does this login act for the owner of the archive's schema?
bool administers(SqlConnection& c) {
    // Membership in the role that owns the archive's schema, direct or inherited, as pg_has_role's
    // MEMBER check counts it; migrate uses it to decide whether an up-to-date server archive still
    // has its functions and rights made again.
    return !c.query(
                 "SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1 AND "
                 "pg_catalog.pg_has_role(current_user, nspowner, 'MEMBER')",
                 {std::string(kArchiveSchema)})
                .empty();
}

// What setting up runs on an archive of `version` (0: none), in order. The
// archive's schema is made only where it is missing: making one takes a
// right on the whole database that its administrator needs no more after.
std::vector<std::string> setupStatements(SqlDialect dialect, int version, bool schemaMissing,
                                         const std::string& legacySchema,
                                         const std::vector<std::string>& legacyTables, bool roles) {
    const bool server = dialect == SqlDialect::Postgres;
    std::vector<std::string> out;
    if (server) {
        if (schemaMissing) out.push_back("CREATE SCHEMA " + std::string(kArchiveSchema));
        // Tables of an older layout move into the archive's schema under their own names; SET
        // SCHEMA keeps their rows, so the migrations that follow find them there.
        for (const std::string& t : legacyTables)
            out.push_back("ALTER TABLE " + quotedName(legacySchema) + "." + t + " SET SCHEMA " +
                          kArchiveSchema);
        // Migrations 1 to 3 name no schema.
        out.push_back("SET LOCAL search_path TO " + std::string(kArchiveSchema));
    }
    // A new archive (version 0) gets the version table and its row 0 first, so each migration's
    // UPDATE has a row to change.
    if (version == 0) {
        out.push_back(kVersionTable);
        out.push_back("INSERT INTO schema_version (version) VALUES (0)");
    }
    // For example, a stored version 3 runs migrations 4 and 5, each followed by UPDATE … SET
    // version = 4, then 5; a stored version 5 runs none, and on a server only the functions and
    // rights follow.
    for (const Migration& m : migrations()) {
        if (m.version <= version) continue;
        for (const std::string& s : migrationStatements(m.version, dialect))
            out.push_back(s);
        out.push_back(archiveSql("UPDATE {S}schema_version SET version = ", dialect) +
                      std::to_string(m.version));
    }
    // The functions come after every migration, since their bodies name tables the migrations
    // make; the rights come last, since they alter those functions.
    if (server) {
        for (std::string& s : functionStatements())
            out.push_back(std::move(s));
        if (roles)
            for (std::string& s : roleStatements())
                out.push_back(std::move(s));
    }
    return out;
}

// A refusal a server's function raised, in the store's words; nothing for
// any other failure.
std::optional<ArchiveStatus> refusalIn(const SqlError& error) {
    // Only the first mark found counts, refused being checked before not found. The message runs
    // from just after the mark to the next newline. With no newline, find returns npos, and npos
    // minus from still reaches past the end, so substr takes the rest. "ERROR: [not found] the
    // archive holds no job J7" gives NotFound with "the archive holds no job J7".
    const std::string what = error.what();
    for (const auto& [mark, failure] : {std::pair{"[refused] ", ArchiveFailure::Refused},
                                        std::pair{"[not found] ", ArchiveFailure::NotFound}}) {
        const auto at = what.find(mark);
        if (at == std::string::npos) continue;
        const auto from = at + std::string_view(mark).size();
        return ArchiveStatus{failure, what.substr(from, what.find('\n', from) - from)};
    }
    return std::nullopt;
}

}  // namespace

// One row per job, built from its latest attempt alone, with that attempt's result and release and
// the job's cancel.
std::string jobStatesSql() {
    // The state is decided in order: done = 1 gives done, even for a job cancelled afterwards; a
    // cancel gives cancelled; no attempt, a failed end, a release or a lease run out give waiting;
    // anything else is taken. The lease is the latest renewal later than the attempt's own
    // lease_until, else that own one. A job taken with a lease to T+2 min and renewed to T+5 min
    // reads T+5 min, and at T+6 min it waits again.
    return "SELECT k.*, CASE WHEN k.done = 1 THEN 'done' WHEN k.cancelled_at IS NOT NULL THEN "
           "'cancelled' WHEN k.attempt_id IS NULL OR k.done = 0 OR k.released_at IS NOT NULL OR "
           "k.lease_until <= {NOW} THEN 'waiting' ELSE 'taken' END AS state FROM (SELECT "
           "j.id AS job_id, j.serial AS serial, j.seq AS seq, j.queued_at AS queued_at, "
           "a.id AS attempt_id, a.attempt AS attempt, a.bench AS bench, "
           "a.user_name AS user_name, a.taken_at AS taken_at, "
           "COALESCE((SELECT MAX(n.lease_until) FROM {S}job_renewals n WHERE n.attempt_id = a.id "
           "AND n.lease_until > a.lease_until), a.lease_until) AS lease_until, "
           "r.done AS done, r.result_code AS result_code, r.result_message AS result_message, "
           "r.ended_at AS ended_at, g.released_at AS released_at, g.user_name AS released_by, "
           "g.bench AS released_on, g.why AS release_why, x.cancelled_at AS cancelled_at, "
           "x.user_name AS cancelled_by FROM {S}jobs j "
           "LEFT JOIN {S}job_attempts a ON a.job_id = j.id AND a.attempt = (SELECT MAX(b.attempt) "
           "FROM {S}job_attempts b WHERE b.job_id = j.id) "
           "LEFT JOIN {S}job_results r ON r.attempt_id = a.id "
           "LEFT JOIN {S}job_releases g ON g.attempt_id = a.id "
           "LEFT JOIN {S}job_cancels x ON x.job_id = j.id) k";
}

// Copies the statement, putting what replaced gives in place of each brace pair; a '{' with no '}'
// after it ends the scan, and the rest is copied as it is.
std::string archiveSql(std::string_view statement, SqlDialect dialect) {
    const bool server = dialect == SqlDialect::Postgres;
    std::string out;
    out.reserve(statement.size() + 64);
    // i always points just past what has been copied, so a replacement is never scanned again.
    for (std::size_t i = 0; i < statement.size();) {
        const std::size_t open = statement.find('{', i);
        const std::size_t close = open == std::string_view::npos ? open : statement.find('}', open);
        if (close == std::string_view::npos) {
            out.append(statement.substr(i));
            break;
        }
        out.append(statement.substr(i, open - i));
        out += replaced(statement.substr(open + 1, close - open - 1), server);
        i = close + 1;
    }
    return out;
}

// The statements of one migration for the dialect, with tokens resolved; a version with no
// migration yields none.
std::vector<std::string> migrationStatements(int version, SqlDialect dialect) {
    const In here = dialect == SqlDialect::Sqlite ? In::Sqlite : In::Postgres;
    std::vector<std::string> out;
    for (const Migration& m : migrations())
        if (m.version == version)
            for (const Statement& s : m.statements)
                if (s.in == In::Both || s.in == here) out.push_back(archiveSql(s.text, dialect));
    return out;
}

int storedSchemaVersion(SqlConnection& connection) {
    return locate(connection).version;
}

int migrate(SqlConnection& connection) {
    const bool server = connection.dialect() == SqlDialect::Postgres;
    const auto done = [&](const Found& f) {
        // A server's functions and rights are made again each time its
        // administrator sets it up, so that they can always be put right;
        // for anyone else an archive of this version has nothing to do.
        return f.version > kSchemaVersion ||
               (f.version == kSchemaVersion && (!server || !administers(connection)));
    };
    // A first look outside any transaction, so a program that finds nothing to do takes no lock.
    // An archive still in a legacy schema never counts as done, whatever its version, since its
    // tables must move.
    if (Found f = locate(connection); done(f) && f.legacySchema.empty()) return f.version;
    // From here every statement runs in this one transaction, committed only after all of them.
    SqlTransaction transaction(connection);
    // Setups of the same server queue on this advisory lock, which lasts until the transaction
    // ends.
    if (server)
        connection.query("SELECT pg_advisory_xact_lock(hashtextextended('qx-archive-schema', 0))");
    // Another administrator may have set it up while this one waited.
    const Found found = locate(connection);
    if (done(found) && found.legacySchema.empty()) return found.version;
    // Only the legacy tables actually present are moved: an archive of schema 1 has no
    // radio_search, jobs, job_claims or job_ends.
    std::vector<std::string> legacyTables;
    if (!found.legacySchema.empty())
        for (const char* table : kLegacyTables)
            if (!connection
                     .query("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = $1 AND "
                            "tablename = $2",
                            {found.legacySchema, std::string(table)})
                     .empty())
                legacyTables.push_back(table);
    // Checked on a server only; a file has no schemas, and there setupStatements makes none.
    const bool schemaMissing =
        server && connection
                      .query("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1",
                             {std::string(kArchiveSchema)})
                      .empty();
    // rolesHere decides whether the ownership and grants are part of the setup; each statement
    // goes through script in the order given.
    for (const std::string& s :
         setupStatements(connection.dialect(), found.version, schemaMissing, found.legacySchema,
                         legacyTables, server && rolesHere(connection)))
        connection.script(s);
    transaction.commit();
    // max keeps a stored version newer than kSchemaVersion as the answer.
    return std::max(found.version, kSchemaVersion);
}

// A script for a superuser to run on a server. It makes both roles where missing, and stops with
// an exception where the archive's schema or a reachable schema_version already exists. It then
// runs the whole setup from version 0, with the schema made and the rights granted, between BEGIN
// and COMMIT.
std::string initSql() {
    const std::string admin = kAdministratorRole, tech = kTechnicianRole;
    std::string out =
        "-- The radio archive on a PostgreSQL server, made once by a superuser in a\n"
        "-- database of its own. The administrator role owns it; technicians read it\n"
        "-- and write only through its functions. The roles belong to the whole\n"
        "-- server: a second database finds them made.\n"
        "BEGIN;\n"
        "DO $$ BEGIN\n"
        "  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '" +
        admin + "') THEN CREATE ROLE " + admin +
        " NOLOGIN; END IF;\n"
        "  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '" +
        tech + "') THEN CREATE ROLE " + tech +
        " NOLOGIN; END IF;\n"
        "  IF EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = '" +
        kArchiveSchema +
        "') OR pg_catalog.to_regclass('schema_version') IS NOT NULL THEN\n"
        "    RAISE EXCEPTION 'this database holds an archive already: its administrator "
        "brings it forward with qxr archive init';\n"
        "  END IF;\n"
        "END $$;\n";
    // Each statement of the setup is written with its closing semicolon; a function body keeps its
    // own semicolons inside its dollar quotes.
    for (const std::string& s : setupStatements(SqlDialect::Postgres, 0, true, {}, {}, true))
        out += s + ";\n";
    out +=
        "COMMIT;\n"
        "-- Each technician logs in with a role of their own in the technicians' role:\n"
        "--   CREATE ROLE alice LOGIN IN ROLE " +
        tech +
        ";\n"
        "-- and whoever brings the archive forward later (qxr archive init) in the\n"
        "-- administrator's:\n"
        "--   CREATE ROLE shopadmin LOGIN IN ROLE " +
        admin + ";\n";
    return out;
}

SqlRows change(SqlConnection& connection, ArchiveChange which,
               const std::vector<SqlParam>& params) {
    const Change& c = changeOf(which);
    // On a server, one call of the change's function with $1 to $n, n taken from the declared
    // types. A refusal the function raised is thrown again as its ArchiveStatus, and any other
    // SqlError as it was.
    if (connection.dialect() == SqlDialect::Postgres) {
        std::string call = "SELECT * FROM " + functionName(c) + "(";
        for (std::size_t i = 0; i < c.types.size(); ++i)
            call += (i ? ", $" : "$") + std::to_string(i + 1);
        try {
            return connection.query(call + ")", params);
        } catch (const SqlError& e) {
            if (auto refusal = refusalIn(e)) throw *refusal;
            throw;
        }
    }
    // In a file the steps run here, one after another, each with the whole parameter list, so
    // every step may use any of the placeholders.
    for (const Step& s : c.steps) {
        const std::string sql = archiveSql(s.sql, SqlDialect::Sqlite);
        switch (s.kind) {
            case Step::Refuse:
            case Step::NotFound:
                // A rule holds when its query yields no row, or a NULL first column; otherwise
                // that text is thrown as the failure.
                if (const SqlRows why = connection.query(sql, params); !why.empty() && why[0][0])
                    throw ArchiveStatus{
                        s.kind == Step::Refuse ? ArchiveFailure::Refused : ArchiveFailure::NotFound,
                        *why[0][0]};
                break;
            case Step::Run:
                connection.execute(sql, params);
                break;
            case Step::Serialize:
                break;
            case Step::Result:
                // The Result step's rows are the answer, and returning here ends the change in a
                // file.
                return connection.query(sql, params);
        }
    }
    // Reached only by a change whose steps hold no Result step.
    return {};
}

}  // namespace qx
