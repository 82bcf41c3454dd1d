/*
 * Holds a bench's records in a private SQLite file until an archive takes them, then sends them
 * on. Each add call turns a version, fleet run, note or job end into one spool_records row through
 * keep, keyed by the archive's identity, the kind and the id. Fields are stored as JSON, and a
 * version's image as storeImage compresses it. sendTo lists the unsent rows of this spool's
 * archive and orders them by kind. sendOne rebuilds each record from its row and hands it to the
 * Store, and mark stores the answer. db() opens the file on first use, and mutex_ guards every use
 * of it, but sendOne releases the lock while the store is called.
 */
#include "archive/Spool.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <span>

#include "archive/SqlStore.h"
#include "archive/SqliteConnection.h"
#include "archive/StoredImage.h"
#include "common/JsonText.h"

namespace qx {
namespace {

// The spool's own table, apart from any archive's: a record by its id and
// the archive it is for, its fields as JSON, a version's image as the
// archive keeps images, and what became of it when it was sent.
constexpr const char* kSpoolSchema[] = {
    "CREATE TABLE IF NOT EXISTS spool_records (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
    "archive TEXT NOT NULL, archive_shown TEXT NOT NULL, "
    "kind TEXT NOT NULL CHECK (kind IN ('fleet_run', 'version', 'note', 'job_end')), "
    "id TEXT NOT NULL, fields TEXT NOT NULL, image_sha256 TEXT, image_size INTEGER, "
    "image_zstd BLOB, added_at TEXT NOT NULL, sent_at TEXT, refusal TEXT, "
    "UNIQUE (archive, kind, id))",
    "CREATE INDEX IF NOT EXISTS spool_unsent ON spool_records (archive, sent_at)",
};

// What an earlier version of the program kept here: the archive's own
// tables, and the ids sent. Dropped children first, so that no table goes
// before one that refers to it.
constexpr const char* kEarlierTables[] = {"job_ends", "job_claims",     "jobs",        "notes",
                                          "versions", "radio_search",   "radio_locks", "fleet_runs",
                                          "images",   "schema_version", "spool_sent"};

constexpr const char* kSpoolNoId = "a record without id cannot be spooled";

// A NULL cell reads as empty text, so an absent column value turns into an empty field instead of
// an empty optional.
std::string cellText(const std::optional<std::string>& cell) {
    return cell.value_or(std::string());
}

// Texts as the archive will keep them, so that any bytes of the radio's own
// character set make valid JSON.
JsonValue spoolText(const std::string& value) {
    return storableText(value);
}

// The text stored in the fields column; sendOne reads it back with parseJson, so the key names
// written by the spoolFieldsOf overloads must match the ones sendOne asks for.
std::string spoolFieldsText(const JsonValue& fields) {
    return jsonText(fields, JsonLayout::Rows, JsonChars::Utf8);
}

// The id and image are not among the fields because they have columns of their own in
// spool_records; "program" is the key under which sendOne looks for programVersion.
std::string spoolFieldsOf(const Version& v) {
    return spoolFieldsText({{"serial", spoolText(v.serial)},
                            {"model", spoolText(v.model)},
                            {"kind", versionKindName(v.kind)},
                            {"time", archiveTimeText(v.time)},
                            {"bench", spoolText(v.bench)},
                            {"user", spoolText(v.user)},
                            {"port", spoolText(v.port)},
                            {"program", spoolText(v.programVersion)},
                            {"result_code", v.resultCode},
                            {"result_message", spoolText(v.resultMessage)},
                            {"replaces", spoolText(v.replaces)},
                            {"fleet_run", spoolText(v.fleetRun)},
                            {"channel_names", spoolText(v.channelNames)}});
}

std::string spoolFieldsOf(const FleetRunRecord& run) {
    return spoolFieldsText({{"time", archiveTimeText(run.time)},
                            {"bench", spoolText(run.bench)},
                            {"user", spoolText(run.user)},
                            {"program", spoolText(run.programVersion)},
                            {"report", spoolText(run.report)}});
}

std::string spoolFieldsOf(const Note& note) {
    return spoolFieldsText({{"version", spoolText(note.versionId)},
                            {"time", archiveTimeText(note.time)},
                            {"bench", spoolText(note.bench)},
                            {"user", spoolText(note.user)},
                            {"text", spoolText(note.text)}});
}

// The job id is kept in the fields as well because the row's id may carry "/attempt", and sendOne
// prefers this field when it is not empty.
std::string spoolFieldsOf(const JobEnd& end) {
    return spoolFieldsText({{"done", end.done},
                            {"result_code", end.resultCode},
                            {"message", spoolText(end.message)},
                            {"bench", spoolText(end.bench)},
                            {"time", archiveTimeText(end.time)},
                            {"job", spoolText(end.jobId)},
                            {"attempt", end.attempt}});
}

// The fields of a record as spooled; throws the status of a spoolDamaged one.
struct SpooledFields {
    // A reference only: a SpooledFields must not outlive the parsed JSON it reads, which in
    // sendOne is a local of the same call.
    const JsonValue& json;

    // A missing key or a value of another type gives empty text instead of a JSON exception.
    std::string str(const char* key) const {
        const auto it = json.find(key);
        return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    }
    // Anything other than an integer gives 0, for example a result code stored as a string.
    int number(const char* key) const {
        const auto it = json.find(key);
        return it != json.end() && it->is_number_integer() ? it->get<int>() : 0;
    }
    // Only a JSON true counts; a missing key, a number 1 or the string "true" read as false.
    bool flag(const char* key) const {
        const auto it = json.find(key);
        return it != json.end() && it->is_boolean() && it->get<bool>();
    }
    // Text that parseArchiveTime cannot read gives a default-constructed ArchiveTime.
    ArchiveTime time(const char* key) const {
        return parseArchiveTime(str(key)).value_or(ArchiveTime{});
    }
};

// Any name that matches none of the four kinds, including an empty one, is read as
// VersionKind::Read.
VersionKind spooledKind(const std::string& name) {
    for (VersionKind k :
         {VersionKind::Read, VersionKind::Backup, VersionKind::Written, VersionKind::Verified})
        if (name == versionKindName(k)) return k;
    return VersionKind::Read;
}

ArchiveStatus spoolDamaged(const std::string& what) {
    return {ArchiveFailure::Damaged, "the spool's copy of " + what + " is spoolDamaged", {}};
}

// The records an earlier version of the program kept in the archive's own
// tables, moved into the spool's table for no archive in particular, in one
// transaction with the dropping of those tables: they are either all moved
// or all where they were.
void carryOver(SqlConnection& db) {
    // Looks the table up in sqlite_master, so it finds tables only, not views or indexes.
    const auto hasTable = [&](const char* name) {
        return !db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = $1",
                         {std::string(name)})
                    .empty();
    };
    // A spool with nothing to carry over returns here without taking the write transaction.
    if (!hasTable("versions")) return;
    SqlTransaction transaction(db);
    // Another program may have carried them over while this one waited.
    if (!hasTable("versions")) return;
    // Ids listed in spool_sent were sent already, so they are left out and then dropped with their
    // tables; without that table every row is carried over.
    const std::string unsent =
        hasTable("spool_sent") ? " WHERE id NOT IN (SELECT id FROM spool_sent)" : "";
    // Every carried-over row gets the same added_at, the moment the carry-over began.
    const std::string now = archiveTimeText(archiveNow());
    // Rows are kept with an empty archive and archive_shown, bound to no archive until
    // claimUnbound gives them one. ON CONFLICT DO NOTHING keeps any row already there with the
    // same kind and id. The image, when given, fills $5 to $7 after the four common parameters.
    const auto keep = [&](const char* kind, const std::string& id, const std::string& fields,
                          std::vector<SqlParam> image) {
        const bool withImage = !image.empty();
        std::vector<SqlParam> params = {std::string(kind), id, fields, now};
        for (SqlParam& p : image)
            params.push_back(std::move(p));
        db.execute(!withImage
                       ? "INSERT INTO spool_records (archive, archive_shown, kind, id, fields, "
                         "added_at) VALUES ('', '', $1, $2, $3, $4) ON CONFLICT DO NOTHING"
                       : "INSERT INTO spool_records (archive, archive_shown, kind, id, fields, "
                         "added_at, image_sha256, image_size, image_zstd) VALUES ('', '', $1, $2, "
                         "$3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
                   params);
    };
    // Each kind is read in its seq order, so records keep the order in which they were made within
    // their kind.
    for (const SqlRow& r :
         db.query("SELECT id, recorded_at, bench, user_name, program_version, report "
                  "FROM fleet_runs" +
                  unsent + " ORDER BY seq")) {
        FleetRunRecord run{cellText(r[0]), parseArchiveTime(cellText(r[1])).value_or(ArchiveTime{}),
                           cellText(r[2]), cellText(r[3]),
                           cellText(r[4]), cellText(r[5])};
        keep("fleet_run", run.id, spoolFieldsOf(run), {});
    }
    for (const SqlRow& r :
         db.query("SELECT v.id, v.serial, v.model, v.kind, v.recorded_at, v.bench, v.user_name, "
                  "v.port, v.program_version, v.result_code, v.result_message, v.replaces, "
                  "v.fleet_run, v.channel_names, i.sha256, i.size, i.zstd FROM versions v "
                  "LEFT JOIN images i ON i.sha256 = v.image_sha256" +
                  unsent + " ORDER BY v.seq")) {
        Version v;
        v.id = cellText(r[0]);
        v.serial = cellText(r[1]);
        v.model = cellText(r[2]);
        v.kind = spooledKind(cellText(r[3]));
        v.time = parseArchiveTime(cellText(r[4])).value_or(ArchiveTime{});
        v.bench = cellText(r[5]);
        v.user = cellText(r[6]);
        v.port = cellText(r[7]);
        v.programVersion = cellText(r[8]);
        // A NULL result code counts as 0.
        v.resultCode = std::stoi(r[9].value_or("0"));
        v.resultMessage = cellText(r[10]);
        v.replaces = cellText(r[11]);
        v.fleetRun = cellText(r[12]);
        v.channelNames = cellText(r[13]);
        // The image as it was stored: checked against its SHA-256 when sent.
        const std::string zstd = cellText(r[16]);
        // The image list always holds three values, so every version takes the statement with
        // image columns, even when the LEFT JOIN found no image and all three are empty.
        keep("version", v.id, spoolFieldsOf(v),
             {cellText(r[14]), std::int64_t{std::stoll(r[15].value_or("0"))},
              SqlBytes{reinterpret_cast<const std::uint8_t*>(zstd.data()), zstd.size()}});
    }
    for (const SqlRow& r :
         db.query("SELECT id, version_id, recorded_at, bench, user_name, text FROM notes" + unsent +
                  " ORDER BY seq")) {
        Note note{cellText(r[0]),
                  cellText(r[1]),
                  parseArchiveTime(cellText(r[2])).value_or(ArchiveTime{}),
                  cellText(r[3]),
                  cellText(r[4]),
                  cellText(r[5])};
        keep("note", note.id, spoolFieldsOf(note), {});
    }
    // The tables are dropped inside the same transaction as the copying, in the order
    // kEarlierTables gives.
    for (const char* table : kEarlierTables)
        db.script(std::string("DROP TABLE IF EXISTS ") + table);
    transaction.commit();
}

// A spool an earlier version made may be readable by all; it holds the
// bench's records and is the user's alone.
void keepPrivate(const std::string& path) {
    // Acts only when some group or other bits are set, keeping just the owner's bits, for example
    // 0644 becomes 0600. A file that does not exist, such as an absent -wal, is skipped, and a
    // failed chmod is ignored.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077))
        (void)::chmod(path.c_str(), st.st_mode & 0700);
}

// Job ends, and any kind not named here, sort last.
int sendingOrder(const std::string& kind) {
    if (kind == "fleet_run") return 0;
    if (kind == "version") return 1;
    if (kind == "note") return 2;
    return 3;
}

}  // namespace

// The identity is taken once; when it is empty, keep refuses and pending, claimUnbound and sendTo
// do nothing.
Spool::Spool(std::string path, ArchiveLocation archive)
    : path_(std::move(path)), archive_(std::move(archive)), identity_(archive_.identity()) {}

Spool::~Spool() = default;

// True while the file does not exist, so the readers can answer without calling db(), which would
// create the file.
bool Spool::empty() const {
    struct stat st;
    return ::stat(path_.c_str(), &st) != 0;
}

// The connection is stored only after the schema and carry-over have succeeded, so a failure on
// any of them leaves db_ empty and the next call tries again from the start.
SqlConnection& Spool::db() {
    if (db_) return *db_;
    std::string why;
    auto connection = connectSqlite(path_, true, nullptr, &why);
    if (!connection) throw SqlError(why, false);
    // The WAL and shared-memory files beside the database hold the same records, so they are made
    // private too.
    for (const char* file : {"", "-wal", "-shm"})
        keepPrivate(path_ + file);
    // Each statement uses IF NOT EXISTS, so opening a spool that already exists changes nothing.
    for (const char* statement : kSpoolSchema)
        connection->script(statement);
    carryOver(*connection);
    db_ = std::move(connection);
    return *db_;
}

// The checks and the compression of the image run before the lock is taken. The result is true
// when a row was inserted, and false with no failure when a row for the same archive, kind and id
// was already there, for example when the same version is added twice.
Archived<bool> Spool::keep(const char* kind, const std::string& id, const std::string& fields,
                           const std::vector<std::uint8_t>* image) {
    if (identity_.empty())
        return {false, {ArchiveFailure::Refused, "no archive location given to spool for", {}}};
    if (id.empty()) return {false, {ArchiveFailure::Refused, kSpoolNoId, {}}};
    std::vector<SqlParam> params = {identity_, archive_.describe(),          std::string(kind), id,
                                    fields,    archiveTimeText(archiveNow())};
    std::optional<StoredImage> stored;
    if (image) {
        stored = storeImage(*image);
        params.emplace_back(stored->sha256);
        params.emplace_back(stored->size);
        params.emplace_back(SqlBytes{stored->compressed.data(), stored->compressed.size()});
    }
    // The connection is shared by every caller of this Spool, so only one statement runs on it at
    // a time.
    std::lock_guard lock(mutex_);
    try {
        // One statement: in the file whole, or not at all.
        return {
            db().execute("INSERT INTO spool_records (archive, archive_shown, kind, id, fields, "
                         "added_at, image_sha256, image_size, image_zstd) VALUES ($1, $2, $3, $4, "
                         "$5, $6, $7, $8, $9) ON CONFLICT (archive, kind, id) DO NOTHING",
                         params) > 0,
            {}};
    } catch (const SqlError& e) {
        return {false, sqlFailure("cannot keep the record in the spool " + path_, e)};
    }
}

// Only the image is checked here; keep refuses an empty id.
Archived<bool> Spool::add(const Version& version) {
    if (version.image.empty())
        return {false, {ArchiveFailure::Refused, "a version needs an id and an image", {}}};
    return keep("version", version.id, spoolFieldsOf(version), &version.image);
}

Archived<bool> Spool::add(const FleetRunRecord& run) {
    return keep("fleet_run", run.id, spoolFieldsOf(run), nullptr);
}

Archived<bool> Spool::add(const Note& note) {
    // The note may be on a version the archive holds and the spool does not:
    // the archive checks it when it is sent.
    return keep("note", note.id, spoolFieldsOf(note), nullptr);
}

// For example, job "J1" with attempt 2 is kept as "J1/2", and with attempt 0 as "J1".
Archived<bool> Spool::add(const JobEnd& end) {
    // A job ends once an attempt: each attempt's end is a record of its own.
    const std::string id = end.attempt > 0 && !end.jobId.empty()
                               ? end.jobId + "/" + std::to_string(end.attempt)
                               : end.jobId;
    return keep("job_end", id, spoolFieldsOf(end), nullptr);
}

// Refused records still count, because a refusal sets no sent_at.
Archived<int> Spool::pending() {
    if (identity_.empty() || empty()) return {0, {}};
    std::lock_guard lock(mutex_);
    try {
        const SqlRows rows =
            db().query("SELECT COUNT(*) FROM spool_records WHERE archive = $1 AND sent_at IS NULL",
                       {identity_});
        return {std::stoi(rows.at(0).at(0).value_or("0")), {}};
    } catch (const SqlError& e) {
        return {0, sqlFailure("cannot read the spool " + path_, e)};
    }
}

// Covers every archive in the file, including the unbound rows under the empty archive. MAX picks
// one description for each archive, and COUNT(refusal) counts only the rows that hold a refusal.
Archived<std::vector<SpoolWaiting>> Spool::waiting() {
    Archived<std::vector<SpoolWaiting>> out;
    if (empty()) return out;
    std::lock_guard lock(mutex_);
    try {
        for (const SqlRow& r : db().query(
                 "SELECT archive, MAX(archive_shown), COUNT(*), COUNT(refusal) FROM spool_records "
                 "WHERE sent_at IS NULL GROUP BY archive ORDER BY archive"))
            out.value.push_back({cellText(r[0]), cellText(r[1]), std::stoi(r[2].value_or("0")),
                                 std::stoi(r[3].value_or("0"))});
    } catch (const SqlError& e) {
        out.status = sqlFailure("cannot read the spool " + path_, e);
    }
    return out;
}

// Gives the unbound rows to this spool's archive and returns how many moved. UPDATE OR IGNORE
// leaves a row unbound when this archive already has a row with its kind and id, instead of
// failing the statement.
Archived<int> Spool::claimUnbound() {
    if (identity_.empty() || empty()) return {0, {}};
    std::lock_guard lock(mutex_);
    try {
        return {int(db().execute("UPDATE OR IGNORE spool_records SET archive = $1, "
                                 "archive_shown = $2 WHERE archive = '' AND sent_at IS NULL",
                                 {identity_, archive_.describe()})),
                {}};
    } catch (const SqlError& e) {
        return {0, sqlFailure("cannot read the spool " + path_, e)};
    }
}

// The row is read under the lock, and the store is called after the lock is released. nullopt
// means the row is gone or already sent; a failing query throws SqlError to sendTo.
std::optional<Archived<bool>> Spool::sendOne(Store& store, const Waiting& record) {
    std::string id, fields, sha, zstd;
    std::int64_t size = 0;
    {
        std::lock_guard lock(mutex_);
        const SqlRows rows = db().query(
            "SELECT id, fields, image_sha256, image_size, image_zstd, sent_at "
            "FROM spool_records WHERE seq = $1",
            {record.seq});
        // Sent meanwhile by another spool on the file.
        if (rows.empty() || rows[0][5]) return std::nullopt;
        id = cellText(rows[0][0]);
        fields = cellText(rows[0][1]);
        sha = cellText(rows[0][2]);
        size = std::stoll(rows[0][3].value_or("0"));
        zstd = cellText(rows[0][4]);
    }
    // Fields that cannot be parsed, or that parse to something other than an object, give a
    // Damaged status, and sendTo stores it as the row's refusal.
    const std::optional<JsonValue> json = parseJson(fields);
    if (!json || !json->is_object())
        return Archived<bool>{
            false, spoolDamaged(record.kind + " " + id + " (its fields cannot be read)")};
    const SpooledFields f{*json};
    if (record.kind == "fleet_run")
        return store.recordFleetRun(
            {id, f.time("time"), f.str("bench"), f.str("user"), f.str("program"), f.str("report")});
    if (record.kind == "note")
        return store.addNote(
            {id, f.str("version"), f.time("time"), f.str("bench"), f.str("user"), f.str("text")});
    // The id stored in the fields comes first; the row's own id is used only when that field is
    // empty.
    if (record.kind == "job_end")
        return store.endJob({f.str("job").empty() ? id : f.str("job"), f.flag("done"),
                             f.number("result_code"), f.str("message"), f.str("bench"),
                             f.time("time"), f.number("attempt")});
    // Any kind not matched above is sent as a version.
    Version v;
    v.id = id;
    v.serial = f.str("serial");
    v.model = f.str("model");
    v.kind = spooledKind(f.str("kind"));
    v.time = f.time("time");
    v.bench = f.str("bench");
    v.user = f.str("user");
    v.port = f.str("port");
    v.programVersion = f.str("program");
    v.resultCode = f.number("result_code");
    v.resultMessage = f.str("result_message");
    v.replaces = f.str("replaces");
    v.fleetRun = f.str("fleet_run");
    v.channelNames = f.str("channel_names");
    // restoreImage is given the stored SHA-256 and size, and gives nothing when the bytes no
    // longer match them.
    auto image = restoreImage(
        std::span(reinterpret_cast<const std::uint8_t*>(zstd.data()), zstd.size()), sha, size);
    if (!image)
        return Archived<bool>{
            false, spoolDamaged("version " + id + " (its image no longer matches its SHA-256)")};
    v.image = std::move(*image);
    return store.record(v);
}

// A success stamps sent_at and clears any earlier refusal. A failure stores only its message, and
// only on a row not yet sent, so a row another spool has already sent keeps no refusal.
void Spool::mark(std::int64_t seq, const Archived<bool>& sent) {
    std::lock_guard lock(mutex_);
    if (sent)
        db().execute("UPDATE spool_records SET sent_at = $1, refusal = NULL WHERE seq = $2",
                     {archiveTimeText(archiveNow()), seq});
    else
        db().execute("UPDATE spool_records SET refusal = $1 WHERE seq = $2 AND sent_at IS NULL",
                     {sent.status.message, seq});
}

// Returns how many records were newly sent, already there or refused, with a status when a failure
// stopped the run.
Archived<SyncCount> Spool::sendTo(Store& store) {
    Archived<SyncCount> out;
    if (identity_.empty() || empty()) return out;
    SyncCount& count = out.value;
    try {
        std::vector<Waiting> records;
        {
            std::lock_guard lock(mutex_);
            // The list is taken under the lock and then released, so sending does not hold the
            // lock for the whole run.
            for (const SqlRow& r : db().query("SELECT seq, kind FROM spool_records "
                                              "WHERE archive = $1 AND sent_at IS NULL ORDER BY seq",
                                              {identity_}))
                records.push_back({std::stoll(cellText(r[0])), cellText(r[1])});
        }
        // A note goes after the version it is on, a version after its fleet
        // run, a job's end after the versions of its work.
        std::stable_sort(records.begin(), records.end(), [](const Waiting& a, const Waiting& b) {
            return sendingOrder(a.kind) < sendingOrder(b.kind);
        });
        for (const Waiting& record : records) {
            const std::optional<Archived<bool>> answer = sendOne(store, record);
            if (!answer) continue;
            const Archived<bool>& sent = *answer;
            const ArchiveFailure f = sent.status.failure;
            // An archive that cannot be reached or has a newer schema ends the run without marking
            // this record, so it stays unsent with no refusal, and the counts so far are returned.
            if (f == ArchiveFailure::Unreachable || f == ArchiveFailure::NewerSchema) {
                out.status = sent.status;
                return out;
            }
            if (sent) {
                // A true value is a record the archive took now; false is one it already held.
                ++(sent.value ? count.sent : count.alreadyThere);
            } else {
                // This record only: the others still go, and it stays for a look.
                ++count.refused;
                if (count.firstRefusal.empty()) count.firstRefusal = sent.status.message;
            }
            // A SqlError from mark ends the run through the catch below, with the counts reached
            // so far.
            mark(record.seq, sent);
        }
    } catch (const SqlError& e) {
        out.status = sqlFailure("cannot read the spool " + path_, e);
    }
    return out;
}

}  // namespace qx
