#include "archive/SqlStore.h"

#include <cstdio>
#include <ctime>
#include <map>

#include "archive/Schema.h"
#include "archive/StoredImage.h"
#include "common/Sha256.h"

namespace qx {
namespace {

ArchiveStatus problem(ArchiveFailure failure, std::string message) {
    return ArchiveStatus{failure, std::move(message), {}};
}

std::string text(const std::optional<std::string>& cell) {
    return cell.value_or(std::string());
}

ArchiveTime timeOf(const std::optional<std::string>& cell) {
    return parseArchiveTime(text(cell)).value_or(ArchiveTime{});
}

std::optional<VersionKind> kindNamed(const std::string& name) {
    for (VersionKind k :
         {VersionKind::Read, VersionKind::Backup, VersionKind::Written, VersionKind::Verified})
        if (name == versionKindName(k)) return k;
    return std::nullopt;
}

SqlBytes bytesOf(const std::vector<std::uint8_t>& bytes) {
    return SqlBytes{bytes.data(), bytes.size()};
}

// The radio a version belongs to: its serial, or for one without a serial
// its own id, so that such a radio is never merged with another.
const std::string& radioOf(const Version& v) {
    return v.serial.empty() ? v.id : v.serial;
}

std::string likePattern(const std::string& search) {
    std::string out = "%";
    for (char c : search) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return out + "%";
}

}  // namespace

std::string archiveTimeText(ArchiveTime time) {
    const auto ms = time.time_since_epoch().count();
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
    std::tm tm{};
    int milli = 0, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &milli, &used) != 7 ||
        used != int(text.size()))
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    const std::time_t seconds = timegm(&tm);
    return ArchiveTime(std::chrono::milliseconds(std::int64_t(seconds) * 1000 + milli));
}

ArchiveStatus sqlFailure(const std::string& where, const SqlError& error) {
    return problem(error.unreachable ? ArchiveFailure::Unreachable : ArchiveFailure::Failed,
                   where + ": " + error.what());
}

ArchiveStatus radioHeld(const std::string& serial, const std::string& holder) {
    std::string message = "radio ";
    message.append(serial).append(" is being written by bench ").append(holder);
    return ArchiveStatus{ArchiveFailure::Held, std::move(message), holder};
}

SqlStore::SqlStore(std::unique_ptr<SqlConnection> connection, std::string description)
    : connection_(std::move(connection)), description_(std::move(description)) {
    try {
        schema_ = migrate(*connection_);
    } catch (const SqlError& e) {
        opened_ = sqlFailure("cannot open the archive (" + description_ + ")", e);
        if (e.unreachable) return;
        // A technician may not change a server's tables: say who can.
        try {
            const int held = storedSchemaVersion(*connection_);
            if (held > 0 && held < kSchemaVersion)
                opened_.message =
                    "the archive (" + description_ + ") has schema version " +
                    std::to_string(held) + ", older than the " + std::to_string(kSchemaVersion) +
                    " this program writes, and this login cannot bring it forward (" + e.what() +
                    "): its administrator opens it once with this program, as the "
                    "owner of its tables";
        } catch (const SqlError&) {
            // The first failure says enough.
        }
    }
}

ArchiveStatus SqlStore::writable() const {
    if (schema_ <= kSchemaVersion) return {};
    return problem(ArchiveFailure::NewerSchema,
                   "the archive (" + description_ + ") has schema version " +
                       std::to_string(schema_) + ", newer than the " +
                       std::to_string(kSchemaVersion) +
                       " this program knows: it is read, never written, by this version; "
                       "update the program to record into it");
}

Archived<bool> SqlStore::record(const Version& v) {
    if (ArchiveStatus s = writable(); !s) return {false, s};
    if (v.id.empty() || v.image.empty())
        return {false, problem(ArchiveFailure::Refused, "a version needs an id and an image")};
    return guarded<bool>("cannot record the version", [&] {
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        if (!db.query("SELECT 1 FROM versions WHERE id = $1", {v.id}).empty()) return false;
        const std::string sha = sha256Hex(v.image);
        if (db.query("SELECT 1 FROM images WHERE sha256 = $1", {sha}).empty()) {
            const StoredImage stored = storeImage(v.image);
            db.execute(
                "INSERT INTO images (sha256, size, zstd) VALUES ($1, $2, $3) "
                "ON CONFLICT (sha256) DO NOTHING",
                {stored.sha256, stored.size, bytesOf(stored.compressed)});
        }
        const std::int64_t added = db.execute(
            "INSERT INTO versions (id, radio, serial, model, kind, image_sha256, recorded_at, "
            "bench, user_name, port, program_version, result_code, result_message, replaces, "
            "fleet_run, channel_names) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, "
            "$13, $14, $15, $16) ON CONFLICT (id) DO NOTHING",
            {v.id, radioOf(v), v.serial, v.model, std::string(versionKindName(v.kind)), sha,
             archiveTimeText(v.time), v.bench, v.user, v.port, v.programVersion,
             std::int64_t{v.resultCode}, v.resultMessage, v.replaces, v.fleetRun, v.channelNames});
        if (added > 0) db.execute(addSearchTexts(true), {v.id});
        transaction.commit();
        return added > 0;
    });
}

Archived<bool> SqlStore::recordFleetRun(const FleetRunRecord& run) {
    if (ArchiveStatus s = writable(); !s) return {false, s};
    if (run.id.empty()) return {false, problem(ArchiveFailure::Refused, "a fleet run needs an id")};
    return guarded<bool>("cannot record the fleet run", [&] {
        return connection_->execute(
                   "INSERT INTO fleet_runs (id, recorded_at, bench, user_name, program_version, "
                   "report) VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (id) DO NOTHING",
                   {run.id, archiveTimeText(run.time), run.bench, run.user, run.programVersion,
                    run.report}) > 0;
    });
}

Archived<bool> SqlStore::addNote(const Note& note, NoteOn on) {
    if (ArchiveStatus s = writable(); !s) return {false, s};
    if (note.id.empty()) return {false, problem(ArchiveFailure::Refused, "a note needs an id")};
    return guarded<bool>("cannot add the note", [&] {
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        if (on == NoteOn::HeldVersion &&
            db.query("SELECT 1 FROM versions WHERE id = $1", {note.versionId}).empty())
            throw problem(ArchiveFailure::NotFound,
                          "the archive holds no version " + note.versionId + " to note");
        const std::int64_t added = db.execute(
            "INSERT INTO notes (id, version_id, recorded_at, bench, user_name, text) "
            "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (id) DO NOTHING",
            {note.id, note.versionId, archiveTimeText(note.time), note.bench, note.user,
             note.text});
        transaction.commit();
        return added > 0;
    });
}

Archived<std::vector<RadioSummary>> SqlStore::radios(const RadioFilter& filter) {
    return guarded<std::vector<RadioSummary>>("cannot list the radios", [&] {
        // Filters pick radios; the times and counts are of all their versions.
        // Only the filters given are in the statement, so that the store
        // looks up the few radios a filter picks by the index instead of
        // going over every version.
        std::vector<SqlParam> params;
        const auto param = [&](std::string value) {
            params.emplace_back(std::move(value));
            return "$" + std::to_string(params.size());
        };
        std::string where;
        const auto pick = [&](const std::string& radios) {
            where += (where.empty() ? " WHERE " : " AND ") + ("radio IN (" + radios + ")");
        };
        if (!filter.model.empty())
            pick("SELECT radio FROM versions WHERE model = " + param(filter.model));
        if (!filter.search.empty())
            pick("SELECT radio FROM radio_search WHERE text LIKE " +
                 param(likePattern(filter.search)) + " ESCAPE '\\'");
        const std::string since =
            filter.since ? " HAVING MAX(recorded_at) >= " + param(archiveTimeText(*filter.since))
                         : std::string();
        const SqlRows rows = connection_->query(
            "SELECT radio, MAX(serial), MAX(model), MAX(port), MAX(recorded_at), "
            "MAX(CASE WHEN kind IN ('read', 'backup') THEN recorded_at END), "
            "MAX(CASE WHEN kind IN ('written', 'verified') THEN recorded_at END), COUNT(*) "
            "FROM versions" +
                where + " GROUP BY radio" + since +
                " ORDER BY MAX(recorded_at) DESC, MAX(seq) DESC",
            params);
        std::vector<RadioSummary> out;
        for (const SqlRow& r : rows) {
            RadioSummary s;
            s.radio = text(r[0]);
            s.serial = text(r[1]);
            s.model = text(r[2]);
            s.port = text(r[3]);
            s.newest = timeOf(r[4]);
            if (r[5]) s.lastRead = timeOf(r[5]);
            if (r[6]) s.lastWrite = timeOf(r[6]);
            s.versions = std::stoi(text(r[7]));
            out.push_back(std::move(s));
        }
        return out;
    });
}

std::vector<HistoryEntry> SqlStore::historyRows(const std::string& radio) {
    const SqlRows rows = connection_->query(
        std::string("SELECT v.id, v.serial, v.model, v.kind, v.recorded_at, v.bench, v.user_name, "
                    "v.port, v.program_version, v.result_code, v.result_message, v.replaces, "
                    "v.fleet_run, v.image_sha256, i.size FROM versions v "
                    "JOIN images i ON i.sha256 = v.image_sha256 WHERE v.radio = $1 "
                    "ORDER BY v.seq"),
        {radio});
    std::vector<HistoryEntry> out;
    std::map<std::string, int> numberOf;
    for (const SqlRow& r : rows) {
        HistoryEntry e;
        e.number = int(out.size()) + 1;
        e.id = text(r[0]);
        e.serial = text(r[1]);
        e.model = text(r[2]);
        e.kind = kindNamed(text(r[3])).value_or(VersionKind::Read);
        e.time = timeOf(r[4]);
        e.bench = text(r[5]);
        e.user = text(r[6]);
        e.port = text(r[7]);
        e.programVersion = text(r[8]);
        e.resultCode = std::stoi(text(r[9]));
        e.resultMessage = text(r[10]);
        e.replaces = text(r[11]);
        e.fleetRun = text(r[12]);
        e.sha256 = text(r[13]);
        e.size = std::stoll(text(r[14]));
        if (auto it = numberOf.find(e.replaces); it != numberOf.end())
            e.replacedNumber = it->second;
        numberOf[e.id] = e.number;
        out.push_back(std::move(e));
    }
    if (out.empty()) return out;
    const SqlRows notes = connection_->query(
        std::string("SELECT n.id, n.version_id, n.recorded_at, n.bench, n.user_name, n.text "
                    "FROM notes n JOIN versions v ON v.id = n.version_id WHERE v.radio = $1 "
                    "ORDER BY n.seq"),
        {radio});
    for (const SqlRow& r : notes) {
        Note n{text(r[0]), text(r[1]), timeOf(r[2]), text(r[3]), text(r[4]), text(r[5])};
        out[std::size_t(numberOf[n.versionId] - 1)].notes.push_back(std::move(n));
    }
    return out;
}

Archived<std::vector<HistoryEntry>> SqlStore::history(const std::string& radio) {
    return guarded<std::vector<HistoryEntry>>("cannot read the history",
                                              [&] { return historyRows(radio); });
}

std::vector<std::uint8_t> SqlStore::image(const HistoryEntry& entry) {
    const SqlRows rows =
        connection_->query("SELECT zstd FROM images WHERE sha256 = $1", {entry.sha256});
    const std::string stored = rows.empty() ? std::string() : text(rows[0][0]);
    auto bytes =
        restoreImage(std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()),
                     entry.sha256, entry.size);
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
        const std::vector<HistoryEntry> all = historyRows(wanted.radio);
        const HistoryEntry* pick = nullptr;
        for (const HistoryEntry& e : all) {
            if (wanted.number > 0) {
                if (e.number == wanted.number) pick = &e;
            } else if (!wanted.atOrBefore || e.time <= *wanted.atOrBefore) {
                // By its time, not by the order the archive took it: a
                // record a spool sent late may be older than the one before.
                if (!pick || e.time >= pick->time) pick = &e;
            }
        }
        if (!pick) {
            std::string what = wanted.number > 0 ? "version " + std::to_string(wanted.number)
                               : wanted.atOrBefore
                                   ? "version at or before " + archiveTimeText(*wanted.atOrBefore)
                                   : std::string("version");
            throw problem(ArchiveFailure::NotFound,
                          "the archive holds no " + what + " of radio " + wanted.radio);
        }
        Retrieved out;
        out.entry = *pick;
        out.image = image(*pick);
        return out;
    });
}

Archived<std::vector<FleetRunRecord>> SqlStore::fleetRuns() {
    return guarded<std::vector<FleetRunRecord>>("cannot list the fleet runs", [&] {
        std::vector<FleetRunRecord> out;
        for (const SqlRow& r :
             connection_->query("SELECT id, recorded_at, bench, user_name, program_version, report "
                                "FROM fleet_runs ORDER BY seq"))
            out.push_back(
                {text(r[0]), timeOf(r[1]), text(r[2]), text(r[3]), text(r[4]), text(r[5])});
        return out;
    });
}

Archived<Version> SqlStore::version(const std::string& id) {
    return guarded<Version>("cannot read the version", [&] {
        const SqlRows rows =
            connection_->query("SELECT radio, channel_names FROM versions WHERE id = $1", {id});
        if (rows.empty())
            throw problem(ArchiveFailure::NotFound, "the archive holds no version " + id);
        // Through the history, so that the image is checked as get() checks it.
        for (const HistoryEntry& e : historyRows(text(rows[0][0]))) {
            if (e.id != id) continue;
            Version v;
            static_cast<VersionFacts&>(v) = e;
            v.image = image(e);
            v.channelNames = text(rows[0][1]);
            return v;
        }
        throw problem(ArchiveFailure::NotFound, "the archive holds no version " + id);
    });
}

Archived<std::vector<Note>> SqlStore::notes() {
    return guarded<std::vector<Note>>("cannot list the notes", [&] {
        std::vector<Note> out;
        for (const SqlRow& r : connection_->query(
                 "SELECT id, version_id, recorded_at, bench, user_name, text FROM notes "
                 "ORDER BY seq"))
            out.push_back(
                {text(r[0]), text(r[1]), timeOf(r[2]), text(r[3]), text(r[4]), text(r[5])});
        return out;
    });
}

}  // namespace qx
