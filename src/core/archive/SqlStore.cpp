/*
 * Implements the archive over one SqlConnection, an SQLite file or a PostgreSQL server. Statements
 * are written with {S} and $1, $2, ... and passed through sql() for the connection's dialect. Each
 * read names its columns in a SqlColumn table, which gives both the select list and the names
 * ArchiveRow reads cells by; ArchiveRow converts the text to numbers, times, flags and kinds, or
 * throws an ArchiveStatus. prepare() sets schema_, which writable() checks before each public
 * write. Writes run in an SqlTransaction through change(), and records go through addOnce so a
 * repeated id adds nothing; images are kept by SHA-256 and checked whenever read back.
 */
#include "archive/SqlStore.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <span>

#include "archive/Schema.h"
#include "archive/StoredImage.h"
#include "common/Sha256.h"

namespace qx {
namespace {

// Builds the status that methods here throw, or return beside a default value, to say why the
// archive could not do what was asked.
ArchiveStatus problem(ArchiveFailure failure, std::string message) {
    return ArchiveStatus{failure, std::move(message)};
}

// Points at the vector's own bytes without copying them, so the vector must outlive every
// statement the parameter is bound to.
SqlBytes bytesOf(const std::vector<std::uint8_t>& bytes) {
    return SqlBytes{bytes.data(), bytes.size()};
}

// A version's line of its radio's history. The numbers are counted where a
// query reads one version alone.
constexpr SqlColumn kEntryColumns[] = {
    {"id", "v.id"},
    {"serial", "v.serial"},
    {"model", "v.model"},
    {"kind", "v.kind"},
    {"time", "v.recorded_at"},
    {"arrived", "v.arrived_at"},
    {"bench", "v.bench"},
    {"user", "v.user_name"},
    {"port", "v.port"},
    {"program", "v.program_version"},
    {"result_code", "v.result_code"},
    {"result_message", "v.result_message"},
    {"replaces", "v.replaces"},
    {"fleet_run", "v.fleet_run"},
    {"sha256", "v.image_sha256"},
    {"size", "i.size"},
    {"number", "(SELECT COUNT(*) FROM {S}versions c WHERE c.radio = v.radio AND c.seq <= v.seq)"},
    {"replaced_number",
     "(SELECT COUNT(*) FROM {S}versions r JOIN {S}versions c ON c.radio = r.radio "
     "AND c.seq <= r.seq WHERE r.id = v.replaces AND r.radio = v.radio)"},
};
// The same for every version of a radio, numbered as they are read.
const std::span<const SqlColumn> kHistoryColumns(kEntryColumns, std::size(kEntryColumns) - 2);

// Fills every field the shared columns carry and leaves number and replacedNumber to the caller:
// historyRows counts them in its loop, and oneVersion reads them from the counted columns. Any
// malformed cell throws through ArchiveRow.
HistoryEntry entryOf(const ArchiveRow& r) {
    HistoryEntry e;
    e.id = r.text("id");
    e.serial = r.text("serial");
    e.model = r.text("model");
    e.kind = r.kind("kind");
    e.time = r.time("time");
    e.arrived = r.timeIfAny("arrived");
    e.bench = r.text("bench");
    e.user = r.text("user");
    e.port = r.text("port");
    e.programVersion = r.text("program");
    e.resultCode = r.count("result_code");
    e.resultMessage = r.text("result_message");
    e.replaces = r.text("replaces");
    e.fleetRun = r.text("fleet_run");
    e.sha256 = r.text("sha256");
    e.size = r.number("size");
    return e;
}

// Read with the notes table aliased as n, as every note query here names it.
constexpr SqlColumn kNoteColumns[] = {
    {"id", "n.id"},       {"version_id", "n.version_id"}, {"time", "n.recorded_at"},
    {"bench", "n.bench"}, {"user", "n.user_name"},        {"text", "n.text"},
};

// The braces follow the field order of Note, so the columns are read in that order.
Note noteOf(const ArchiveRow& r) {
    return {r.text("id"),    r.text("version_id"), r.time("time"),
            r.text("bench"), r.text("user"),       r.text("text")};
}

// Unprefixed, as restoredImage reads these columns from images and image_copies alike.
constexpr SqlColumn kImageColumns[] = {{"size", "size"}, {"zstd", "zstd"}};

// What has become of a job, from the rows added to it (jobStatesSql).
constexpr SqlColumn kJobColumns[] = {
    {"id", "j.id"},
    {"serial", "j.serial"},
    {"template_name", "j.template_name"},
    {"template_sha256", "j.template_sha256"},
    {"table_text", "j.table_text"},
    {"line", "j.table_line"},
    {"queued", "j.queued_at"},
    {"state", "s.state"},
    {"attempt", "s.attempt"},
    {"bench", "s.bench"},
    {"taken_by", "s.user_name"},
    {"taken", "s.taken_at"},
    {"lease_until", "s.lease_until"},
    {"done", "s.done"},
    {"result_code", "s.result_code"},
    {"result_message", "s.result_message"},
    {"ended", "s.ended_at"},
    {"cancelled", "s.cancelled_at"},
    {"cancelled_by", "s.cancelled_by"},
};

// Every attempt of a job, oldest first.
constexpr SqlColumn kAttemptColumns[] = {
    {"job_id", "a.job_id"},
    {"attempt", "a.attempt"},
    {"bench", "a.bench"},
    {"user", "a.user_name"},
    {"taken", "a.taken_at"},
    {"lease_until",
     "COALESCE((SELECT MAX(n.lease_until) FROM {S}job_renewals n WHERE n.attempt_id = a.id AND "
     "n.lease_until > a.lease_until), a.lease_until)"},
    {"done", "r.done"},
    {"result_code", "r.result_code"},
    {"result_message", "r.result_message"},
    {"ended", "r.ended_at"},
    {"released", "g.released_at"},
    {"released_by", "g.user_name"},
    {"released_on", "g.bench"},
    {"release_why", "g.why"},
};

// The condition on kJobColumns' rows of each state.
const char* jobsIn(JobState state) {
    // Failed is no stored state: it is a waiting job whose s.done is 0. A job never tried has done
    // NULL, and NULL = 0 is not true in SQL, so such a job lists under Waiting only.
    switch (state) {
        case JobState::Waiting:
            return "s.state = 'waiting'";
        case JobState::Taken:
            return "s.state = 'taken'";
        case JobState::Done:
            return "s.state = 'done'";
        case JobState::Failed:
            return "s.state = 'waiting' AND s.done = 0";
        case JobState::Cancelled:
            return "s.state = 'cancelled'";
    }
    // Reached only for a value outside the enum; such a state lists as waiting.
    return "s.state = 'waiting'";
}

// Failed is left out, being derived from done (see jobsIn). A row whose state names it, or
// anything else unknown, yields nothing, which jobRows reports as no job's state.
std::optional<JobState> storedJobState(const std::string& name) {
    for (JobState s : {JobState::Waiting, JobState::Taken, JobState::Done, JobState::Cancelled})
        if (name == jobStateName(s)) return s;
    return std::nullopt;
}

// How many texts a search's index may find for it to look them up one by one
// (each radio has a few): beyond, a page is found sooner among the radios.
constexpr int kFewTexts = 2000;

// At most `limit` rows, 0 for all, as one statement's parameter.
std::int64_t rowsAtMost(int limit) {
    // Lets LIMIT always take a parameter: a limit of 0 or below becomes INT64_MAX, so 0 lists
    // every row with the same statement that lists 25 for 25.
    return limit > 0 ? std::int64_t{limit} : std::int64_t{INT64_MAX};
}

// Lowers ASCII letters only; bytes of multi-byte UTF-8 characters pass unchanged, so non-ASCII
// letters keep their case.
std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Builds a LIKE pattern that finds the lowered search anywhere in a text. It escapes %, _ and
// backslash with a backslash, the default LIKE escape on PostgreSQL, the only dialect this pattern
// is used on. For example, 5%_a becomes %5\%\_a%.
std::string likePattern(const std::string& search) {
    std::string out = "%";
    for (char c : lowered(search)) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

// Counts UTF-8 characters by their lead bytes and skips continuation bytes of the form 10xxxxxx.
// So é, two bytes, counts as one, and a search of three non-ASCII letters still reaches a trigram.
std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

// Writes the time in UTC with milliseconds, 24 characters for years 0 to 9999, so these texts sort
// as the times do.
std::string archiveTimeText(ArchiveTime time) {
    const auto ms = time.time_since_epoch().count();
    // Rounds toward the past rather than toward zero. For ms = -1, ms / 1000 is 0 and ms % 1000 is
    // -1, so seconds becomes -1 and milli 999: one millisecond before the epoch, 23:59:59.999 of
    // the day before.
    const std::time_t seconds = std::time_t(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    const int milli = int(((ms % 1000) + 1000) % 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, milli);
    return buf;
}

std::optional<ArchiveTime> parseArchiveTime(const std::string& text) {
    // The only shape accepted, with d standing for any digit. archiveTimeText writes exactly this;
    // anything else, such as another offset or missing milliseconds, yields nothing.
    static constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != kForm.size()) return std::nullopt;
    for (std::size_t i = 0; i < kForm.size(); ++i)
        if (kForm[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != kForm[i])
            return std::nullopt;
    const auto digits = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    using namespace std::chrono;
    const year_month_day date{year(digits(0, 4)), month(unsigned(digits(5, 2))),
                              day(unsigned(digits(8, 2)))};
    const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    // The pattern lets impossible values through. year_month_day::ok() refuses day 30 of month 2
    // and month 13, and a 60th second is refused as well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // sys_days counts in UTC, as the gmtime_r in archiveTimeText does, so the two round-trip.
    return time_point_cast<milliseconds>(sys_days(date)) + hours(hour) + minutes(minute) +
           seconds(second) + milliseconds(digits(20, 3));
}

// Joins the expressions in table order with commas. ArchiveRow finds each cell at the index of its
// column's name, so the same table must be given to both.
std::string selectList(std::span<const SqlColumn> columns) {
    std::string out;
    for (const SqlColumn& c : columns)
        out += (out.empty() ? "" : ", ") + std::string(c.expression);
    return out;
}

// Searches the names in order and returns the first match. A row with fewer cells than columns
// reports the missing ones as absent, thrown as a Failed status.
const std::optional<std::string>& ArchiveRow::cell(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size() && i < cells_.size(); ++i)
        if (columns_[i].name == name) return cells_[i];
    throw problem(ArchiveFailure::Failed,
                  "the archive's answer has no column " + std::string(name));
}

// Accepts only digits, with an optional leading minus, that fill the whole cell. 007 reads 7,
// while +7, 7.0, 1e3, a space or an empty cell are malformed.
std::int64_t ArchiveRow::number(std::string_view name) const {
    const std::string t = text(name);
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) malformed(name, "number");
    return n;
}

// Narrows number() to int; a value beyond int's range is called malformed rather than wrapped.
int ArchiveRow::count(std::string_view name) const {
    const std::int64_t n = number(name);
    if (n < INT_MIN || n > INT_MAX) malformed(name, "number of this size");
    return int(n);
}

// Takes PostgreSQL's t and f, true and false, and SQLite's 1 and 0; malformed() throws for
// anything else, so nothing is returned past it.
bool ArchiveRow::flag(std::string_view name) const {
    const std::string t = text(name);
    if (t == "t" || t == "true" || t == "1") return true;
    if (t == "f" || t == "false" || t == "0") return false;
    malformed(name, "truth value");
}

// Any text not in archiveTimeText's shape is malformed.
ArchiveTime ArchiveRow::time(std::string_view name) const {
    const auto t = parseArchiveTime(text(name));
    if (!t) malformed(name, "time");
    return *t;
}

// NULL is the one way to have no time; a cell that holds text must still parse.
std::optional<ArchiveTime> ArchiveRow::timeIfAny(std::string_view name) const {
    if (null(name)) return std::nullopt;
    return time(name);
}

// Unknown kind names are malformed, not mapped to a default.
VersionKind ArchiveRow::kind(std::string_view name) const {
    const auto k = versionKindNamed(text(name));
    if (!k) malformed(name, "kind of version");
    return *k;
}

// Throws a Failed status quoting the raw cell and the column, for example "abc" as size, which is
// no number.
void ArchiveRow::malformed(std::string_view name, const char* type) const {
    throw problem(ArchiveFailure::Failed, "the archive holds \"" + text(name) + "\" as " +
                                              std::string(name) + ", which is no " + type);
}

// Keeps a lost connection apart from a refused statement. Unreachable tells a caller the record
// may be kept and sent later; Failed says the archive answered and said no.
ArchiveStatus sqlFailure(const std::string& where, const SqlError& error) {
    return problem(error.unreachable ? ArchiveFailure::Unreachable : ArchiveFailure::Failed,
                   where + ": " + error.what());
}

// Builds the Held status with the holding bench and, when known, since when. Both appear in the
// message and as fields a caller can read.
ArchiveStatus radioHeld(const std::string& serial, const std::string& holder,
                        std::optional<ArchiveTime> since) {
    std::string message = "radio ";
    message.append(serial).append(" is being written by bench ").append(holder);
    if (since) message.append(" (since ").append(archiveTimeText(*since)).append(")");
    return ArchiveStatus{ArchiveFailure::Held, std::move(message), holder, since};
}

// Owns the connection from here on; description names the archive in messages.
SqlStore::SqlStore(std::unique_ptr<SqlConnection> connection, std::string description)
    : connection_(std::move(connection)), description_(std::move(description)) {}

// Each statement written with {S} or {JOB_STATES} passes through here before it runs. The
// SQLite-only trigram statements in radios() are sent as written.
std::string SqlStore::sql(std::string_view statement) const {
    return archiveSql(statement, connection_->dialect());
}

// Decides from the stored schema version and the purpose whether to use the archive, refuse it or
// run migrate(). A missing archive is made only for Setup, or for Recording into a local SQLite
// file. A server is brought forward only by Setup. A current or newer schema is used as it is,
// except that Setup on a server always runs migrate().
ArchiveStatus SqlStore::prepare(OpenFor purpose) {
    const bool server = connection_->dialect() == SqlDialect::Postgres;
    int held = 0;
    try {
        // Version 0 means no archive is there yet.
        held = storedSchemaVersion(*connection_);
    } catch (const SqlError& e) {
        return sqlFailure("cannot open the archive (" + description_ + ")", e);
    }
    // Recording into a new SQLite file makes its archive on the spot; recording to an empty server
    // gets NotFound, as only Setup makes one there.
    const bool mayMake = purpose == OpenFor::Setup || (!server && purpose == OpenFor::Recording);
    if (held == 0 && !mayMake)
        return problem(ArchiveFailure::NotFound,
                       server ? "there is no archive in " + description_ +
                                    " yet: its administrator makes it with 'qxr archive init', "
                                    "or by running the SQL that 'qxr archive init --print-sql' "
                                    "prints"
                              : "the " + description_ + " holds no archive");
    // A local file older than kSchemaVersion is brought forward for any purpose; a server one is
    // left untouched unless the purpose is Setup.
    if (held < kSchemaVersion && server && purpose != OpenFor::Setup)
        return problem(ArchiveFailure::Refused,
                       "the archive (" + description_ + ") has schema version " +
                           std::to_string(held) + ", older than the " +
                           std::to_string(kSchemaVersion) +
                           " this program uses: its administrator brings it forward with "
                           "'qxr archive init'; nothing was changed");
    // A newer schema is accepted here so that it can still be read; a schema_ above kSchemaVersion
    // then makes writable() refuse every write.
    if (held >= kSchemaVersion && !(server && purpose == OpenFor::Setup)) {
        schema_ = held;
        return {};
    }
    try {
        // migrate() returns the version it leaves, which becomes schema_.
        schema_ = migrate(*connection_);
    } catch (const SqlError& e) {
        ArchiveStatus failed = sqlFailure("cannot set up the archive (" + description_ + ")", e);
        // A server that answered but refused the setup points the user to its administrator; a
        // lost connection keeps the plain message.
        if (server && !e.unreachable)
            failed.message +=
                "; only its administrator sets it up or brings it forward, with 'qxr archive init'";
        return failed;
    } catch (const std::exception& e) {
        return problem(ArchiveFailure::Failed,
                       "cannot set up the archive (" + description_ + "): " + e.what());
    }
    return {};
}

// Only a schema above kSchemaVersion stops writes; the reading methods never call this.
ArchiveStatus SqlStore::writable() const {
    if (schema_ <= kSchemaVersion) return {};
    return problem(ArchiveFailure::NewerSchema,
                   "the archive (" + description_ + ") has schema version " +
                       std::to_string(schema_) + ", newer than the " +
                       std::to_string(kSchemaVersion) +
                       " this program knows: it is read, never written, by this version; "
                       "update the program to record into it");
}

// Adds a record once per id and says whether this call added it. The check runs before the
// transaction, so two senders may both pass it. When one of them then fails and the id is present
// afterwards, the other added it, and false is returned. An unreachable error, or a failure with
// the id still absent, is rethrown.
template <class F>
bool SqlStore::addOnce(const char* table, const std::string& id, F&& add) {
    SqlConnection& db = *connection_;
    const std::string holds = sql("SELECT 1 FROM {S}" + std::string(table) + " WHERE id = $1");
    // Already held from an earlier send: nothing is written and the answer is false.
    if (!db.query(holds, {id}).empty()) return false;
    try {
        SqlTransaction transaction(db);
        add(db);
        transaction.commit();
        return true;
    } catch (const SqlError& e) {
        // Sent twice at once: the other sending added it.
        if (!e.unreachable && !db.query(holds, {id}).empty()) return false;
        throw;
    }
}

Archived<bool> SqlStore::record(const Version& v) {
    if (ArchiveStatus s = writable(); !s) return {false, s};
    // Checked before any statement runs, so such a version is refused without touching the
    // archive.
    if (v.id.empty() || v.image.empty())
        return {false, problem(ArchiveFailure::Refused, "a version needs an id and an image")};
    return guarded<bool>("cannot record the version", [&] {
        return addOnce("versions", v.id, [&](SqlConnection& db) {
            // The image goes in inside the version's transaction, through the same connection, so
            // a failed version row rolls the image back with it.
            const std::string sha = keepImage(v.image);
            // Parameters go in the order the RecordVersion change binds them; the kind goes as its
            // name and the time as archiveTimeText.
            change(db, ArchiveChange::RecordVersion,
                   {v.id, v.serial, v.model, std::string(versionKindName(v.kind)), sha,
                    archiveTimeText(v.time), v.bench, v.user, v.port, v.programVersion,
                    std::int64_t{v.resultCode}, v.resultMessage, v.replaces, v.fleetRun,
                    v.channelNames});
        });
    });
}

Archived<bool> SqlStore::recordFleetRun(const FleetRunRecord& run) {
    if (ArchiveStatus s = writable(); !s) return {false, s};
    if (run.id.empty()) return {false, problem(ArchiveFailure::Refused, "a fleet run needs an id")};
    return guarded<bool>("cannot record the fleet run", [&] {
        // A fleet run sent again under its id adds nothing and reads false.
        return addOnce("fleet_runs", run.id, [&](SqlConnection& db) {
            change(db, ArchiveChange::RecordFleetRun,
                   {run.id, archiveTimeText(run.time), run.bench, run.user, run.programVersion,
                    run.report});
        });
    });
}

Archived<bool> SqlStore::addNote(const Note& note, NoteOn on) {
    if (ArchiveStatus s = writable(); !s) return {false, s};
    if (note.id.empty()) return {false, problem(ArchiveFailure::Refused, "a note needs an id")};
    return guarded<bool>("cannot add the note", [&] {
        return addOnce("notes", note.id, [&](SqlConnection& db) {
            // A note on a version held here goes through the AddNote change; any other is written
            // straight into notes.
            if (on == NoteOn::HeldVersion) {
                change(db, ArchiveChange::AddNote,
                       {note.id, note.versionId, archiveTimeText(note.time), note.bench, note.user,
                        note.text});
                return;
            }
            // Kept to be sent on, where the archive checks it.
            db.execute(sql("INSERT INTO {S}notes (id, version_id, recorded_at, bench, user_name, "
                           "text) VALUES ($1, $2, $3, $4, $5, $6)"),
                       {note.id, note.versionId, archiveTimeText(note.time), note.bench, note.user,
                        note.text});
        });
    });
}

// Lists radios newest first, a page at a time. Only the filters given enter the statement, and
// their placeholder numbers follow the order they are added.
Archived<std::vector<RadioSummary>> SqlStore::radios(const RadioFilter& filter) {
    return guarded<std::vector<RadioSummary>>("cannot list the radios", [&] {
        static constexpr SqlColumn kColumns[] = {
            {"radio", "r.radio"},           {"serial", "r.serial"},
            {"model", "r.model"},           {"port", "r.port"},
            {"newest", "r.newest_at"},      {"last_read", "r.last_read"},
            {"last_write", "r.last_write"}, {"versions", "r.versions"},
        };
        // Each radio's row says what the list shows; only the filters given
        // are in the statement, so that a page is read by the index alone.
        std::vector<SqlParam> params;
        // Appends a value and returns its placeholder. With a model and a search on PostgreSQL,
        // the model is $1, the pattern $2, and limit and offset $3 and $4.
        const auto param = [&](SqlParam value) {
            params.push_back(std::move(value));
            return "$" + std::to_string(params.size());
        };
        std::string where;
        const auto pick = [&](const std::string& condition) {
            where += (where.empty() ? " WHERE " : " AND ") + condition;
        };
        // Filters are added in this fixed order, each only when given, joined by AND.
        if (!filter.model.empty()) pick("r.model = " + param(filter.model));
        if (filter.since) pick("r.newest_at >= " + param(archiveTimeText(*filter.since)));
        if (!filter.search.empty()) {
            const std::string needle = lowered(filter.search);
            // On the server, a radio matches when any of its texts holds the lowered search, found
            // by LIKE.
            if (connection_->dialect() == SqlDialect::Postgres) {
                pick("r.radio IN (SELECT radio FROM {S}radio_texts WHERE text LIKE " +
                     param(likePattern(filter.search)) + ")");
            } else {
                // The trigram index finds the texts that may hold it, as a
                // phrase of their trigrams, each then compared whole. Where
                // it finds many (a bench's name, which every radio has), or
                // the search is shorter than a trigram, the radios are
                // walked newest first instead, each looked at in its own
                // few texts, so that a page is found after a few radios.
                std::string phrase = "\"";
                // Builds an FTS phrase in double quotes, with each quote inside doubled: ab"c
                // becomes "ab""c". The search is thus matched as text, never as query syntax.
                for (char c : needle)
                    phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
                phrase += "\"";
                // Counts the index's matches only up to kFewTexts. A count of exactly 2000 means
                // there may be more, so the radios are walked instead; 1999 or fewer goes through
                // the index. Searches under three characters never use it.
                const bool few =
                    characters(needle) >= 3 &&
                    connection_
                            ->query(
                                "SELECT COUNT(*) FROM (SELECT rowid FROM radio_text_trigrams "
                                "WHERE radio_text_trigrams MATCH $1 LIMIT $2)",
                                {phrase, std::int64_t{kFewTexts}})
                            .at(0)
                            .at(0) != std::to_string(kFewTexts);
                // The needle is bound twice, as the phrase for MATCH and as plain text for instr,
                // each under its own number.
                if (few)
                    pick(
                        "r.radio IN (SELECT t.radio FROM radio_texts t WHERE t.seq IN (SELECT "
                        "rowid FROM radio_text_trigrams WHERE radio_text_trigrams MATCH " +
                        param(phrase) + ") AND instr(t.text, " + param(needle) + ") > 0)");
                else
                    pick(
                        "EXISTS (SELECT 1 FROM radio_texts t WHERE t.radio = r.radio AND "
                        "instr(t.text, " +
                        param(needle) + ") > 0)");
            }
        }
        // Limit and offset are always the last two parameters; a negative offset counts as 0.
        const std::string limit = param(rowsAtMost(filter.limit));
        const std::string offset = param(std::int64_t{std::max(filter.offset, 0)});
        // newest_seq orders radios whose newest versions carry the same time, so equal times still
        // come in a fixed order from page to page.
        const SqlRows rows =
            connection_->query(sql("SELECT " + selectList(kColumns) + " FROM {S}radios r" + where +
                                   " ORDER BY r.newest_at DESC, r.newest_seq DESC LIMIT " + limit +
                                   " OFFSET " + offset),
                               params);
        std::vector<RadioSummary> out;
        // Last read and last write may be absent; the newest time and the count must be there.
        for (const SqlRow& cells : rows) {
            const ArchiveRow r(kColumns, cells);
            RadioSummary s;
            s.radio = r.text("radio");
            s.serial = r.text("serial");
            s.model = r.text("model");
            s.port = r.text("port");
            s.newest = r.time("newest");
            s.lastRead = r.timeIfAny("last_read");
            s.lastWrite = r.timeIfAny("last_write");
            s.versions = r.count("versions");
            out.push_back(std::move(s));
        }
        return out;
    });
}

// Reads a radio's versions in the order they were added, numbers them 1, 2, 3, ... as they come,
// then hangs each note on its version.
std::vector<HistoryEntry> SqlStore::historyRows(const std::string& radio) {
    const SqlRows rows =
        connection_->query(sql("SELECT " + selectList(kHistoryColumns) +
                               " FROM {S}versions v JOIN {S}images i ON i.sha256 = v.image_sha256 "
                               "WHERE v.radio = $1 ORDER BY v.seq"),
                           {radio});
    std::vector<HistoryEntry> out;
    std::map<std::string, int> numberOf;
    for (const SqlRow& cells : rows) {
        HistoryEntry e = entryOf(ArchiveRow(kHistoryColumns, cells));
        e.number = int(out.size()) + 1;
        // A version that replaces one read earlier in this list gets that one's number. With A, B
        // replacing A, and C, B's replacedNumber is 1; a replaces naming no earlier version here
        // leaves it unset.
        if (auto it = numberOf.find(e.replaces); it != numberOf.end())
            e.replacedNumber = it->second;
        numberOf[e.id] = e.number;
        out.push_back(std::move(e));
    }
    // With no versions there are no notes to place, so the second query is skipped.
    if (out.empty()) return out;
    const SqlRows notes = connection_->query(
        sql("SELECT " + selectList(kNoteColumns) +
            " FROM {S}notes n JOIN {S}versions v ON v.id = n.version_id WHERE v.radio = $1 "
            "ORDER BY n.seq"),
        {radio});
    for (const SqlRow& cells : notes) {
        Note n = noteOf(ArchiveRow(kNoteColumns, cells));
        // A note's version number less one is that version's index in out, as numbers run from 1
        // in list order.
        out[std::size_t(numberOf[n.versionId] - 1)].notes.push_back(std::move(n));
    }
    return out;
}

// Reads at most one version: the first row of whatever the where clause picks, with its number and
// replaced number counted by the archive. Returns nothing when none matches.
std::optional<HistoryEntry> SqlStore::oneVersion(const std::string& where,
                                                 const std::vector<SqlParam>& params) {
    const SqlRows rows = connection_->query(
        sql("SELECT " + selectList(kEntryColumns) +
            " FROM {S}versions v JOIN {S}images i ON i.sha256 = v.image_sha256 " + where),
        params);
    if (rows.empty()) return std::nullopt;
    const ArchiveRow r(kEntryColumns, rows[0]);
    HistoryEntry e = entryOf(r);
    e.number = r.count("number");
    // COUNT over no rows is 0, so a version that replaces none reads replaced_number 0.
    e.replacedNumber = r.count("replaced_number");
    return e;
}

// Returns one version's notes in the order added.
std::vector<Note> SqlStore::notesOf(const std::string& versionId) {
    std::vector<Note> out;
    for (const SqlRow& cells :
         connection_->query(sql("SELECT " + selectList(kNoteColumns) +
                                " FROM {S}notes n WHERE n.version_id = $1 ORDER BY n.seq"),
                            {versionId}))
        out.push_back(noteOf(ArchiveRow(kNoteColumns, cells)));
    return out;
}

Archived<std::vector<HistoryEntry>> SqlStore::history(const std::string& radio) {
    return guarded<std::vector<HistoryEntry>>("cannot read the history",
                                              [&] { return historyRows(radio); });
}

// Picks the newest by seq, the order versions were added, not by recorded time; get() with
// atOrBefore orders by time instead.
Archived<std::optional<HistoryEntry>> SqlStore::newestVersion(const std::string& radio) {
    return guarded<std::optional<HistoryEntry>>("cannot read the history", [&] {
        return oneVersion("WHERE v.radio = $1 ORDER BY v.seq DESC LIMIT 1", {radio});
    });
}

// An unknown radio counts 0 versions rather than NotFound.
Archived<int> SqlStore::versionCount(const std::string& radio) {
    return guarded<int>("cannot count the versions", [&] {
        static constexpr SqlColumn kColumns[] = {{"versions", "versions"}};
        const SqlRows rows =
            connection_->query(sql("SELECT versions FROM {S}radios WHERE radio = $1"), {radio});
        return rows.empty() ? 0 : ArchiveRow(kColumns, rows[0]).count("versions");
    });
}

// Returns the first stored copy that restoreImage accepts for this SHA-256 and size, searching
// images before image_copies.
std::optional<std::vector<std::uint8_t>> SqlStore::restoredImage(const std::string& sha256) {
    // The first copy nearly always; a later one where it was found damaged,
    // and none at all where there is no first.
    bool first = true;
    for (const char* table : {"images", "image_copies"}) {
        const SqlRows copies = connection_->query(
            sql("SELECT size, zstd FROM {S}" + std::string(table) + " WHERE sha256 = $1"),
            {sha256});
        if (first && copies.empty()) break;
        first = false;
        // restoreImage is given the stored size and the SHA-256 the copy is kept under; a copy it
        // returns nothing for is passed over for the next.
        for (const SqlRow& cells : copies) {
            const ArchiveRow r(kImageColumns, cells);
            const std::string stored = r.text("zstd");
            if (auto image = restoreImage(
                    std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()),
                    sha256, r.number("size")))
                return image;
        }
    }
    return std::nullopt;
}

std::string SqlStore::keepImage(std::span<const std::uint8_t> image) {
    // The SHA-256 is taken of the image as given, before compression, and is what the record
    // refers to.
    const std::string sha = sha256Hex(image);
    // An image stored already is checked, not trusted: a copy stored under
    // its SHA-256 with other content must not make this record unreadable.
    if (restoredImage(sha)) return sha;
    // Compressed once here; the same bytes go to either table.
    const StoredImage stored = storeImage(image);
    const std::vector<SqlParam> copy = {stored.sha256, stored.size, bytesOf(stored.compressed)};
    // The first copy, this one as compressed here; or one beside what is
    // there (damaged, or stored by another bench a moment ago), checked as
    // the archive keeps it.
    if (!change(*connection_, ArchiveChange::KeepImage, copy).empty()) return sha;
    change(*connection_, ArchiveChange::KeepImageCopy, copy);
    // Checked again as the archive now holds it. If no copy restores, the throw leaves the
    // caller's transaction uncommitted, so the version or job rolls back.
    if (!restoredImage(sha))
        throw problem(ArchiveFailure::Failed,
                      "the image (SHA-256 " + sha +
                          ") could not be kept sound: what the archive holds under its SHA-256 "
                          "is other content; nothing was recorded");
    return sha;
}

// Hands out only bytes that restore against the entry's SHA-256. Otherwise it throws Damaged,
// naming the version by its number in the radio's history.
std::vector<std::uint8_t> SqlStore::image(const HistoryEntry& entry) {
    auto bytes = restoredImage(entry.sha256);
    if (!bytes) {
        const std::string which =
            entry.serial.empty() ? "the radio without serial number" : "radio " + entry.serial;
        throw problem(ArchiveFailure::Damaged,
                      "the stored image of version " + std::to_string(entry.number) + " of " +
                          which + " is damaged (it no longer matches its SHA-256 " + entry.sha256 +
                          "); it is not handed out");
    }
    return std::move(*bytes);
}

Archived<Retrieved> SqlStore::get(const VersionWanted& wanted) {
    return guarded<Retrieved>("cannot get the version", [&] {
        std::optional<HistoryEntry> pick;
        // Number n is the n-th version by seq, 1 being the first: number 3 reads OFFSET 2. A
        // number of 0 or less falls through to the other picks.
        if (wanted.number > 0)
            // Counted on the index alone; only the version picked is read.
            pick = oneVersion(
                "WHERE v.seq = (SELECT c.seq FROM {S}versions c WHERE c.radio = $1 "
                "ORDER BY c.seq LIMIT 1 OFFSET $2)",
                {wanted.radio, std::int64_t{wanted.number - 1}});
        else if (wanted.atOrBefore)
            pick =
                // The radio as it was then: by the time each was made, so that
                // a record a spool sent late takes its place among the others.
                oneVersion(
                    "WHERE v.radio = $1 AND v.recorded_at <= $2 "
                    "ORDER BY v.recorded_at DESC, v.seq DESC LIMIT 1",
                    {wanted.radio, archiveTimeText(*wanted.atOrBefore)});
        else
            pick = oneVersion("WHERE v.radio = $1 ORDER BY v.seq DESC LIMIT 1", {wanted.radio});
        // No version matches; the message names which pick was asked for.
        if (!pick) {
            std::string what = wanted.number > 0 ? "version " + std::to_string(wanted.number)
                               : wanted.atOrBefore
                                   ? "version at or before " + archiveTimeText(*wanted.atOrBefore)
                                   : std::string("version");
            throw problem(ArchiveFailure::NotFound,
                          "the archive holds no " + what + " of radio " + wanted.radio);
        }
        Retrieved out;
        out.entry = std::move(*pick);
        // Notes and image are read after the pick; image() throws Damaged when no copy restores,
        // failing the whole get.
        out.entry.notes = notesOf(out.entry.id);
        out.image = image(out.entry);
        return out;
    });
}

// Lists every fleet run in the order added.
Archived<std::vector<FleetRunRecord>> SqlStore::fleetRuns() {
    return guarded<std::vector<FleetRunRecord>>("cannot list the fleet runs", [&] {
        static constexpr SqlColumn kColumns[] = {
            {"id", "id"},          {"time", "recorded_at"},        {"bench", "bench"},
            {"user", "user_name"}, {"program", "program_version"}, {"report", "report"},
        };
        std::vector<FleetRunRecord> out;
        for (const SqlRow& cells : connection_->query(
                 sql("SELECT " + selectList(kColumns) + " FROM {S}fleet_runs ORDER BY seq"))) {
            const ArchiveRow r(kColumns, cells);
            out.push_back({r.text("id"), r.time("time"), r.text("bench"), r.text("user"),
                           r.text("program"), r.text("report")});
        }
        return out;
    });
}

// Returns the serials of every version stored with this image, each once and sorted; versions
// without a serial are left out.
Archived<std::vector<std::string>> SqlStore::radiosHolding(const std::string& sha256) {
    return guarded<std::vector<std::string>>("cannot tell whose the image is", [&] {
        static constexpr SqlColumn kColumns[] = {{"serial", "serial"}};
        const SqlRows rows = connection_->query(
            sql("SELECT DISTINCT serial FROM {S}versions WHERE image_sha256 = $1 AND serial <> '' "
                "ORDER BY serial"),
            {sha256});
        std::vector<std::string> out;
        for (const SqlRow& cells : rows)
            out.push_back(ArchiveRow(kColumns, cells).text("serial"));
        return out;
    });
}

// Reads jobs in two queries sharing one FROM and where clause. The first reads the jobs with the
// state the JOB_STATES subquery derives. The second reads the attempts of those same jobs, running
// the first query's selection again as an IN list with the same parameters. The where clause may
// carry ORDER BY and LIMIT, which the IN list keeps, so it names the same page of jobs.
std::vector<Job> SqlStore::jobRows(const std::string& where, const std::vector<SqlParam>& params) {
    const std::string listed = "FROM {S}jobs j JOIN ({JOB_STATES}) s ON s.job_id = j.id " + where;
    std::vector<Job> out;
    std::map<std::string, std::size_t> indexOf;
    for (const SqlRow& cells :
         connection_->query(sql("SELECT " + selectList(kJobColumns) + " " + listed), params)) {
        const ArchiveRow r(kJobColumns, cells);
        Job job;
        job.id = r.text("id");
        job.serial = r.text("serial");
        job.templateName = r.text("template_name");
        job.templateSha256 = r.text("template_sha256");
        job.tableText = r.text("table_text");
        job.line = r.count("line");
        job.queued = r.time("queued");
        const auto state = storedJobState(r.text("state"));
        if (!state)
            throw problem(ArchiveFailure::Failed, "the archive makes \"" + r.text("state") +
                                                      "\" of job " + job.id +
                                                      ", which is no job's state");
        job.state = *state;
        // s carries attempt columns only when the job has an attempt; then all of them must be
        // present.
        if (!r.null("attempt")) {
            job.attempt = r.count("attempt");
            job.bench = r.text("bench");
            job.takenBy = r.text("taken_by");
            job.taken = r.time("taken");
            job.leaseUntil = r.time("lease_until");
        }
        if (!r.null("done")) {
            job.resultCode = r.count("result_code");
            job.resultMessage = r.text("result_message");
            // Only a done job has an end time read here; a failed one waiting again keeps its
            // result without it.
            if (job.state == JobState::Done) job.ended = r.time("ended");
        }
        // A cancelled job's end is its cancel time, along with who cancelled it.
        if (job.state == JobState::Cancelled) {
            job.ended = r.time("cancelled");
            job.cancelledBy = r.text("cancelled_by");
        }
        // Maps each id to its place in out for the attempts query.
        indexOf[job.id] = out.size();
        out.push_back(std::move(job));
    }
    if (out.empty()) return out;
    const std::string ids = "(SELECT j.id " + listed + ")";
    for (const SqlRow& cells : connection_->query(
             sql("SELECT " + selectList(kAttemptColumns) +
                 " FROM {S}job_attempts a LEFT JOIN {S}job_results r ON r.attempt_id = a.id "
                 "LEFT JOIN {S}job_releases g ON g.attempt_id = a.id WHERE a.job_id IN " +
                 ids + " ORDER BY a.job_id, a.attempt"),
             params)) {
        const ArchiveRow r(kAttemptColumns, cells);
        const auto it = indexOf.find(r.text("job_id"));
        if (it == indexOf.end()) continue;  // a job taken between the two reads
        JobAttempt a;
        a.number = r.count("attempt");
        a.bench = r.text("bench");
        a.user = r.text("user");
        a.taken = r.time("taken");
        a.leaseUntil = r.time("lease_until");
        if (!r.null("done")) {
            a.done = r.flag("done");
            a.resultCode = r.count("result_code");
            a.resultMessage = r.text("result_message");
            a.ended = r.time("ended");
        }
        a.released = r.timeIfAny("released");
        a.releasedBy = r.text("released_by");
        a.releasedOn = r.text("released_on");
        a.releaseWhy = r.text("release_why");
        Job& job = out[it->second];
        // Attempts beyond the one the first query saw are dropped, so a job and its attempts agree
        // when it was taken between the reads. A job whose attempt is 0 keeps all of its attempts.
        if (job.attempt == 0 || a.number <= job.attempt) job.attempts.push_back(std::move(a));
    }
    return out;
}

// Queues jobs for one template, all or nothing. Every job is checked before anything is written.
// Then one transaction adds those whose id is new and keeps the template image once, before the
// first of them. It returns how many were added: 0 when all were queued already, with the image
// left as it was.
Archived<int> SqlStore::addJobs(std::span<const std::uint8_t> templateImage,
                                const std::vector<Job>& jobs) {
    if (ArchiveStatus s = writable(); !s) return {0, s};
    if (templateImage.empty())
        return {0, problem(ArchiveFailure::Refused, "a job needs a template image")};
    const std::string sha = sha256Hex(templateImage);
    std::map<std::string, int> rowOf;
    for (const Job& job : jobs) {
        // An empty templateSha256 takes the given template; any other must be its SHA-256.
        if (!job.templateSha256.empty() && job.templateSha256 != sha)
            return {0, problem(ArchiveFailure::Refused,
                               "the job for radio " + job.serial + " names another template")};
        if (auto [it, fresh] = rowOf.emplace(job.serial, job.line); !fresh && !job.serial.empty())
            return {0, problem(ArchiveFailure::Refused, "radio " + job.serial +
                                                            " is given two jobs at once (lines " +
                                                            std::to_string(it->second) + " and " +
                                                            std::to_string(job.line) + ")")};
    }
    return guarded<int>("cannot queue the jobs", [&] {
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        int added = 0;
        const std::string bench = benchName(), user = userName();
        for (const Job& job : jobs) {
            // Sent again: no change.
            if (!db.query(sql("SELECT 1 FROM {S}jobs WHERE id = $1"), {job.id}).empty()) continue;
            // The image is stored only when a job will use it, and once per call.
            if (added == 0) keepImage(templateImage);
            try {
                change(db, ArchiveChange::QueueJob,
                       {job.id, job.serial, job.templateName, sha, job.tableText,
                        std::int64_t{job.line}, bench, user});
            } catch (ArchiveStatus& refused) {
                refused.message += "; nothing was queued";
                throw;
            }
            ++added;
        }
        transaction.commit();
        return added;
    });
}

// Lists the newest queued jobs first; with no state given it lists every job, and a limit of 0
// lists all.
Archived<std::vector<Job>> SqlStore::jobs(std::optional<JobState> state, int limit) {
    return guarded<std::vector<Job>>("cannot list the jobs", [&] {
        return jobRows(std::string(state ? " WHERE " : "") + (state ? jobsIn(*state) : "") +
                           " ORDER BY j.queued_at DESC, j.seq DESC LIMIT $1",
                       {rowsAtMost(limit)});
    });
}

Archived<std::vector<Job>> SqlStore::jobsOf(const std::string& serial) {
    return guarded<std::vector<Job>>("cannot list the jobs", [&] {
        return jobRows("WHERE j.serial = $1 ORDER BY j.queued_at DESC, j.seq DESC", {serial});
    });
}

// Takes the job waiting for this radio through the TakeJob change, whose first cell names the new
// attempt's id. When it takes none, the answer carries the job that explains why: one another
// bench holds, or else the newest queued.
Archived<JobTaking> SqlStore::takeJob(const std::string& serial, const std::string& bench,
                                      std::chrono::milliseconds lease) {
    if (ArchiveStatus s = writable(); !s) return {{}, s};
    return guarded<JobTaking>("cannot take the job", [&] {
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        const SqlRows taken = change(db, ArchiveChange::TakeJob,
                                     {serial, bench, userName(), std::int64_t{lease.count()}});
        // Committed before the job is read back, so the take stands even if that read fails.
        transaction.commit();
        JobTaking out;
        // No row, or a NULL first cell, means nothing was taken.
        if (!taken.empty() && taken[0][0]) {
            std::vector<Job> job = jobRows(
                "WHERE j.id = (SELECT job_id FROM {S}job_attempts WHERE id = $1)", {*taken[0][0]});
            if (!job.empty()) out.job = std::move(job.front());
            return out;
        }
        // Why none: the job another bench holds says more than a newer one.
        std::vector<Job> newest = jobRows(
            "WHERE j.serial = $1 ORDER BY CASE WHEN s.state = 'taken' THEN 0 ELSE 1 END, "
            "j.queued_at DESC, j.seq DESC LIMIT 1",
            {serial});
        if (!newest.empty()) out.newest = std::move(newest.front());
        return out;
    });
}

// Extends this bench's lease through the RenewLease change and returns the new end as the archive
// sets it; no row back is reported as Failed.
Archived<ArchiveTime> SqlStore::renewLease(const std::string& jobId, const std::string& bench,
                                           std::chrono::milliseconds lease) {
    if (ArchiveStatus s = writable(); !s) return {{}, s};
    return guarded<ArchiveTime>("cannot renew the job's lease", [&] {
        static constexpr SqlColumn kColumns[] = {{"lease_until", "lease_until"}};
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        const SqlRows renewed = change(db, ArchiveChange::RenewLease,
                                       {jobId, bench, userName(), std::int64_t{lease.count()}});
        transaction.commit();
        if (renewed.empty())
            throw problem(ArchiveFailure::Failed, "the archive renewed no lease of job " + jobId);
        return ArchiveRow(kColumns, renewed[0]).time("lease_until");
    });
}

Archived<std::vector<std::uint8_t>> SqlStore::jobTemplate(const Job& job) {
    return guarded<std::vector<std::uint8_t>>("cannot get the job's template", [&] {
        // A template is read like any image: only a copy that restores against its SHA-256 is
        // handed out.
        if (auto bytes = restoredImage(job.templateSha256)) return std::move(*bytes);
        // When no copy restored, an absent images row is NotFound and a present one is Damaged.
        if (connection_
                ->query(sql("SELECT 1 FROM {S}images WHERE sha256 = $1"), {job.templateSha256})
                .empty())
            throw problem(ArchiveFailure::NotFound,
                          "the archive holds no template " + job.templateSha256);
        throw problem(ArchiveFailure::Damaged,
                      "the stored template " + job.templateName + " of the job for radio " +
                          job.serial + " is damaged (it no longer matches its SHA-256 " +
                          job.templateSha256 + "); it is not handed out");
    });
}

// Ends an attempt with its result; a default time is taken as now. The answer is true only when
// the EndJob change returns a row; an empty answer is false, not a failure.
Archived<bool> SqlStore::endJob(const JobEnd& end) {
    if (ArchiveStatus s = writable(); !s) return {false, s};
    return guarded<bool>("cannot end the job", [&] {
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        const SqlRows ended = change(
            db, ArchiveChange::EndJob,
            {end.jobId, std::int64_t{end.done ? 1 : 0}, std::int64_t{end.resultCode}, end.message,
             end.bench, archiveTimeText(end.time == ArchiveTime{} ? archiveNow() : end.time),
             userName(), std::int64_t{end.attempt}});
        transaction.commit();
        return !ended.empty();
    });
}

// Returns how many jobs were cancelled: one row comes back for each.
Archived<int> SqlStore::cancelJobs(const std::string& serial) {
    if (ArchiveStatus s = writable(); !s) return {0, s};
    return guarded<int>("cannot cancel the jobs", [&] {
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        const SqlRows cancelled =
            change(db, ArchiveChange::CancelJobs, {serial, benchName(), userName()});
        transaction.commit();
        return int(cancelled.size());
    });
}

// Likewise returns one row per job released, with the reason recorded beside bench and user.
Archived<int> SqlStore::releaseJobs(const std::string& serial, const std::string& why) {
    if (ArchiveStatus s = writable(); !s) return {0, s};
    return guarded<int>("cannot release the jobs", [&] {
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        const SqlRows released =
            change(db, ArchiveChange::ReleaseJobs, {serial, why, benchName(), userName()});
        transaction.commit();
        return int(released.size());
    });
}

// Rebuilds a full Version from three parts: the facts shared with a history entry, the image
// checked against its SHA-256, and the channel names, which only this query reads.
Archived<Version> SqlStore::version(const std::string& id) {
    return guarded<Version>("cannot read the version", [&] {
        auto entry = oneVersion("WHERE v.id = $1", {id});
        if (!entry) throw problem(ArchiveFailure::NotFound, "the archive holds no version " + id);
        static constexpr SqlColumn kColumns[] = {{"channel_names", "channel_names"}};
        const SqlRows names =
            connection_->query(sql("SELECT channel_names FROM {S}versions WHERE id = $1"), {id});
        Version v;
        // Assigns only the VersionFacts part, leaving image and channel names to the lines below.
        static_cast<VersionFacts&>(v) = *entry;
        v.image = image(*entry);
        if (!names.empty()) v.channelNames = ArchiveRow(kColumns, names[0]).text("channel_names");
        return v;
    });
}

// Lists every note in the archive, in the order added.
Archived<std::vector<Note>> SqlStore::notes() {
    return guarded<std::vector<Note>>("cannot list the notes", [&] {
        std::vector<Note> out;
        for (const SqlRow& cells : connection_->query(
                 sql("SELECT " + selectList(kNoteColumns) + " FROM {S}notes n ORDER BY n.seq")))
            out.push_back(noteOf(ArchiveRow(kNoteColumns, cells)));
        return out;
    });
}

}  // namespace qx
