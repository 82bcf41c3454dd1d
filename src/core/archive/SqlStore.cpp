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
        const std::string sha = keepImage(v.image);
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

Archived<std::optional<HistoryEntry>> SqlStore::newestVersion(const std::string& radio) {
    return guarded<std::optional<HistoryEntry>>(
        "cannot read the history", [&]() -> std::optional<HistoryEntry> {
            std::vector<HistoryEntry> all = historyRows(radio);
            if (all.empty()) return std::nullopt;
            return std::move(all.back());
        });
}

Archived<int> SqlStore::versionCount(const std::string& radio) {
    return guarded<int>("cannot count the versions", [&] {
        const SqlRows rows =
            connection_->query("SELECT COUNT(*) FROM versions WHERE radio = $1", {radio});
        return rows.empty() || !rows[0][0] ? 0 : std::stoi(*rows[0][0]);
    });
}

std::string SqlStore::keepImage(std::span<const std::uint8_t> image) {
    const std::string sha = sha256Hex(image);
    if (connection_->query("SELECT 1 FROM images WHERE sha256 = $1", {sha}).empty()) {
        const StoredImage stored = storeImage(image);
        connection_->execute(
            "INSERT INTO images (sha256, size, zstd) VALUES ($1, $2, $3) "
            "ON CONFLICT (sha256) DO NOTHING",
            {stored.sha256, stored.size, bytesOf(stored.compressed)});
    }
    return sha;
}

std::optional<std::vector<std::uint8_t>> SqlStore::restoredImage(const std::string& sha256) {
    const SqlRows rows =
        connection_->query("SELECT size, zstd FROM images WHERE sha256 = $1", {sha256});
    if (rows.empty()) return std::nullopt;
    const std::string stored = text(rows[0][1]);
    return restoreImage(
        std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()), sha256,
        std::stoll(text(rows[0][0])));
}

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

namespace {

// What has become of a job, from the rows added to it.
constexpr const char* kJobColumns =
    "SELECT j.id, j.serial, j.template_name, j.template_sha256, j.table_text, j.table_line, "
    "j.queued_at, c.kind, c.bench, c.claimed_at, e.done, e.result_code, e.result_message, "
    "e.ended_at FROM jobs j LEFT JOIN job_claims c ON c.job_id = j.id "
    "LEFT JOIN job_ends e ON e.job_id = j.id ";

// The condition on kJobColumns' rows of each state.
const char* jobsIn(JobState state) {
    switch (state) {
        case JobState::Waiting:
            return "c.job_id IS NULL";
        case JobState::Taken:
            return "c.kind = 'taken' AND e.job_id IS NULL";
        case JobState::Done:
            return "e.done = 1";
        case JobState::Failed:
            return "e.done = 0";
        case JobState::Cancelled:
            return "c.kind = 'cancelled'";
    }
    return "c.job_id IS NULL";
}

}  // namespace

std::vector<Job> SqlStore::jobRows(const std::string& where, const std::vector<SqlParam>& params) {
    std::vector<Job> out;
    for (const SqlRow& r : connection_->query(std::string(kJobColumns) + where, params)) {
        Job job;
        job.id = text(r[0]);
        job.serial = text(r[1]);
        job.templateName = text(r[2]);
        job.templateSha256 = text(r[3]);
        job.tableText = text(r[4]);
        job.line = std::stoi(text(r[5]));
        job.queued = timeOf(r[6]);
        if (text(r[7]) == "cancelled") {
            job.state = JobState::Cancelled;
            job.ended = timeOf(r[9]);
        } else if (r[7]) {
            job.bench = text(r[8]);
            job.state = !r[10]               ? JobState::Taken
                        : text(r[10]) == "1" ? JobState::Done
                                             : JobState::Failed;
            if (r[10]) {
                job.resultCode = std::stoi(text(r[11]));
                job.resultMessage = text(r[12]);
                job.ended = timeOf(r[13]);
            }
        }
        out.push_back(std::move(job));
    }
    return out;
}

Archived<int> SqlStore::addJobs(std::span<const std::uint8_t> templateImage,
                                const std::vector<Job>& jobs) {
    if (ArchiveStatus s = writable(); !s) return {0, s};
    if (templateImage.empty())
        return {0, problem(ArchiveFailure::Refused, "a job needs a template image")};
    const std::string sha = sha256Hex(templateImage);
    std::map<std::string, int> rowOf;
    for (const Job& job : jobs) {
        if (job.id.empty() || job.serial.empty())
            return {0, problem(ArchiveFailure::Refused, "a job needs an id and a serial number")};
        if (!job.templateSha256.empty() && job.templateSha256 != sha)
            return {0, problem(ArchiveFailure::Refused,
                               "the job for radio " + job.serial + " names another template")};
        if (auto [it, fresh] = rowOf.emplace(job.serial, job.line); !fresh)
            return {0, problem(ArchiveFailure::Refused, "radio " + job.serial +
                                                            " is given two jobs at once (lines " +
                                                            std::to_string(it->second) + " and " +
                                                            std::to_string(job.line) + ")")};
    }
    return guarded<int>("cannot queue the jobs", [&] {
        SqlConnection& db = *connection_;
        SqlTransaction transaction(db);
        // Two benches queueing at once must not both see a serial free.
        if (db.dialect() == SqlDialect::Postgres)
            db.query("SELECT pg_advisory_xact_lock(hashtextextended('qx-archive-jobs', 0))");
        std::string refused;
        std::vector<const Job*> fresh;
        for (const Job& job : jobs) {
            if (!db.query("SELECT 1 FROM jobs WHERE id = $1", {job.id}).empty()) continue;
            for (const Job& w :
                 jobRows("WHERE j.serial = $1 AND " + std::string(jobsIn(JobState::Waiting)),
                         {job.serial}))
                refused += (refused.empty() ? "" : "; ") +
                           ("radio " + w.serial + " has a job waiting already (" + w.templateName +
                            ", line " + std::to_string(w.line) + ", queued " +
                            archiveTimeText(w.queued) + ")");
            fresh.push_back(&job);
        }
        if (!refused.empty())
            throw problem(
                ArchiveFailure::Refused,
                refused +
                    "; a waiting job is cancelled before another is queued; nothing was queued");
        if (fresh.empty()) return 0;
        keepImage(templateImage);
        const std::string bench = benchName(), user = userName();
        const std::string now = archiveTimeText(archiveNow());
        for (const Job* job : fresh)
            db.execute(
                "INSERT INTO jobs (id, serial, template_name, template_sha256, table_text, "
                "table_line, queued_at, bench, user_name) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, "
                "$9) ON CONFLICT (id) DO NOTHING",
                {job->id, job->serial, job->templateName, sha, job->tableText,
                 std::int64_t{job->line},
                 job->queued == ArchiveTime{} ? now : archiveTimeText(job->queued), bench, user});
        transaction.commit();
        return int(fresh.size());
    });
}

Archived<std::vector<Job>> SqlStore::jobs(std::optional<JobState> state, int limit) {
    return guarded<std::vector<Job>>("cannot list the jobs", [&] {
        return jobRows(std::string(state ? " WHERE " : "") + (state ? jobsIn(*state) : "") +
                           " ORDER BY j.queued_at DESC, j.seq DESC" +
                           (limit > 0 ? " LIMIT " + std::to_string(limit) : std::string()),
                       {});
    });
}

Archived<std::optional<Job>> SqlStore::takeJob(const std::string& serial,
                                               const std::string& bench) {
    if (ArchiveStatus s = writable(); !s) return {std::nullopt, s};
    return guarded<std::optional<Job>>("cannot take the job", [&]() -> std::optional<Job> {
        for (Job& job : jobRows("WHERE j.serial = $1 AND " +
                                    std::string(jobsIn(JobState::Waiting)) + " ORDER BY j.seq",
                                {serial})) {
            // The claim's unique key decides: a bench that came second
            // adds nothing.
            if (connection_->execute(
                    "INSERT INTO job_claims (job_id, kind, claimed_at, bench, user_name) "
                    "VALUES ($1, 'taken', $2, $3, $4) ON CONFLICT (job_id) DO NOTHING",
                    {job.id, archiveTimeText(archiveNow()), bench, userName()}) == 0)
                continue;
            job.state = JobState::Taken;
            job.bench = bench;
            return job;
        }
        return std::nullopt;
    });
}

Archived<std::vector<std::uint8_t>> SqlStore::jobTemplate(const Job& job) {
    return guarded<std::vector<std::uint8_t>>("cannot get the job's template", [&] {
        if (auto bytes = restoredImage(job.templateSha256)) return std::move(*bytes);
        if (connection_->query("SELECT 1 FROM images WHERE sha256 = $1", {job.templateSha256})
                .empty())
            throw problem(ArchiveFailure::NotFound,
                          "the archive holds no template " + job.templateSha256);
        throw problem(ArchiveFailure::Damaged,
                      "the stored template " + job.templateName + " of the job for radio " +
                          job.serial + " is damaged (it no longer matches its SHA-256 " +
                          job.templateSha256 + "); it is not handed out");
    });
}

Archived<bool> SqlStore::endJob(const JobEnd& end) {
    const std::string& jobId = end.jobId;
    const bool done = end.done;
    const int resultCode = end.resultCode;
    const std::string& message = end.message;
    if (ArchiveStatus s = writable(); !s) return {false, s};
    return guarded<bool>("cannot end the job", [&] {
        SqlConnection& db = *connection_;
        const SqlRows claim = db.query("SELECT kind FROM job_claims WHERE job_id = $1", {jobId});
        if (claim.empty() && db.query("SELECT 1 FROM jobs WHERE id = $1", {jobId}).empty())
            throw problem(ArchiveFailure::NotFound, "the archive holds no job " + jobId);
        if (claim.empty() || text(claim[0][0]) != "taken")
            throw problem(ArchiveFailure::Refused,
                          "job " + jobId + (claim.empty() ? " was never taken" : " was cancelled") +
                              "; only a taken job ends");
        return db.execute(
                   "INSERT INTO job_ends (job_id, done, result_code, result_message, "
                   "ended_at, bench, user_name) VALUES ($1, $2, $3, $4, $5, $6, $7) "
                   "ON CONFLICT (job_id) DO NOTHING",
                   {jobId, std::int64_t{done ? 1 : 0}, std::int64_t{resultCode}, message,
                    archiveTimeText(archiveNow()), benchName(), userName()}) > 0;
    });
}

Archived<int> SqlStore::cancelJobs(const std::string& serial) {
    if (ArchiveStatus s = writable(); !s) return {0, s};
    return guarded<int>("cannot cancel the jobs", [&] {
        int cancelled = 0;
        for (const Job& job :
             jobRows("WHERE j.serial = $1 AND " + std::string(jobsIn(JobState::Waiting)), {serial}))
            cancelled += int(connection_->execute(
                "INSERT INTO job_claims (job_id, kind, claimed_at, bench, user_name) "
                "VALUES ($1, 'cancelled', $2, $3, $4) ON CONFLICT (job_id) DO NOTHING",
                {job.id, archiveTimeText(archiveNow()), benchName(), userName()}));
        return cancelled;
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
