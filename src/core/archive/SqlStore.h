#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/SqlConnection.h"
#include "archive/Store.h"

namespace qx {

// A column of a query: the name it is read by, and what it selects.
struct SqlColumn {
    std::string_view name;
    const char* expression;
};

// The columns as a query's select list.
std::string selectList(std::span<const SqlColumn> columns);

// A row of a query read by its columns' names, each as the type it holds: a
// value of another type is a damaged archive, said so (thrown as the
// status), never guessed at.
class ArchiveRow {
public:
    ArchiveRow(std::span<const SqlColumn> columns, const SqlRow& cells)
        : columns_(columns), cells_(cells) {}

    const std::optional<std::string>& cell(std::string_view name) const;
    bool null(std::string_view name) const { return !cell(name); }
    std::string text(std::string_view name) const { return cell(name).value_or(std::string()); }
    std::int64_t number(std::string_view name) const;
    int count(std::string_view name) const;
    bool flag(std::string_view name) const;
    ArchiveTime time(std::string_view name) const;
    std::optional<ArchiveTime> timeIfAny(std::string_view name) const;
    VersionKind kind(std::string_view name) const;

private:
    [[noreturn]] void malformed(std::string_view name, const char* type) const;

    std::span<const SqlColumn> columns_;
    const SqlRow& cells_;
};

// The failure a store reports for a failed statement.
ArchiveStatus sqlFailure(const std::string& where, const SqlError& error);

// The refusal of a lock on a radio another bench writes, since when if known.
ArchiveStatus radioHeld(const std::string& serial, const std::string& holder,
                        std::optional<ArchiveTime> since = {});

// The store's queries, one table for both dialects; SqliteStore and
// PostgresStore add the connection and the radio lock. What the archive
// takes goes through the changes of Schema.h, so that both stores keep the
// same rules.
class SqlStore : public Store {
public:
    std::string describe() const override { return description_; }
    int schemaVersion() override { return schema_; }
    Archived<bool> record(const Version& version) override;
    Archived<bool> recordFleetRun(const FleetRunRecord& run) override;
    Archived<bool> addNote(const Note& note) override { return addNote(note, NoteOn::HeldVersion); }
    enum class NoteOn { HeldVersion, AnyVersion };
    Archived<bool> addNote(const Note& note, NoteOn on);
    Archived<std::vector<RadioSummary>> radios(const RadioFilter& filter) override;
    Archived<std::vector<HistoryEntry>> history(const std::string& radio) override;
    Archived<Retrieved> get(const VersionWanted& wanted) override;
    Archived<std::vector<FleetRunRecord>> fleetRuns() override;
    Archived<std::vector<std::string>> radiosHolding(const std::string& sha256) override;
    Archived<int> addJobs(std::span<const std::uint8_t> templateImage,
                          const std::vector<Job>& jobs) override;
    Archived<std::optional<HistoryEntry>> newestVersion(const std::string& radio) override;
    Archived<int> versionCount(const std::string& radio) override;
    Archived<std::vector<Job>> jobs(std::optional<JobState> state, int limit = 0) override;
    Archived<std::vector<Job>> jobsOf(const std::string& serial) override;
    Archived<JobTaking> takeJob(const std::string& serial, const std::string& bench,
                                std::chrono::milliseconds lease = kJobLease) override;
    Archived<ArchiveTime> renewLease(const std::string& jobId, const std::string& bench,
                                     std::chrono::milliseconds lease = kJobLease) override;
    Archived<std::vector<std::uint8_t>> jobTemplate(const Job& job) override;
    Archived<bool> endJob(const JobEnd& end) override;
    Archived<int> cancelJobs(const std::string& serial) override;
    Archived<int> releaseJobs(const std::string& serial, const std::string& why) override;

    // A whole version by its id, image checked; for sending it on.
    Archived<Version> version(const std::string& id);
    Archived<std::vector<Note>> notes();

    SqlConnection& connection() { return *connection_; }

protected:
    SqlStore(std::unique_ptr<SqlConnection> connection, std::string description);

    // Makes, brings forward or only checks the archive for what it is opened
    // for: on a server only setting up makes or migrates; a SQLite file is
    // made by recording or setting up, and brought forward by any.
    ArchiveStatus prepare(OpenFor purpose);

    // A statement of the archive in this store's dialect (archiveSql).
    std::string sql(std::string_view statement) const;

    // Runs `body`, turning a failed statement, a thrown status or any other
    // exception into the status returned: nothing escapes a store.
    template <class T, class F>
    Archived<T> guarded(const char* what, F&& body) {
        Archived<T> out;
        try {
            out.value = body();
        } catch (const SqlError& e) {
            out.status = sqlFailure(what, e);
        } catch (const ArchiveStatus& s) {
            out.status = s;
        } catch (const std::exception& e) {
            out.status = {ArchiveFailure::Failed, std::string(what) + ": " + e.what()};
        }
        return out;
    }

private:
    ArchiveStatus writable() const;
    // Adds a record in a write transaction of its own unless the table holds
    // its id already: whether it added it.
    template <class F>
    bool addOnce(const char* table, const std::string& id, F&& add);
    std::vector<HistoryEntry> historyRows(const std::string& radio);
    // The one version `where` picks (ordered by `order`), numbered.
    std::optional<HistoryEntry> oneVersion(const std::string& where,
                                           const std::vector<SqlParam>& params);
    std::vector<Note> notesOf(const std::string& versionId);
    std::vector<std::uint8_t> image(const HistoryEntry& entry);
    // Keeps an image so that a sound copy is stored under its SHA-256; its
    // SHA-256. Throws when none could be.
    std::string keepImage(std::span<const std::uint8_t> image);
    // A sound stored copy of an image; nothing when none is stored or every
    // one is damaged.
    std::optional<std::vector<std::uint8_t>> restoredImage(const std::string& sha256);
    // The jobs `where` picks (after FROM {S}jobs j JOIN ({JOB_STATES}) s),
    // each with its attempts.
    std::vector<Job> jobRows(const std::string& where, const std::vector<SqlParam>& params);

    std::unique_ptr<SqlConnection> connection_;
    std::string description_;
    int schema_ = 0;
};

// Times as the archive stores them: "2026-03-14T10:22:33.123Z", which sorts
// as text in time order in both dialects. Only that exact form of a real
// moment is read.
std::string archiveTimeText(ArchiveTime time);
std::optional<ArchiveTime> parseArchiveTime(const std::string& text);

}  // namespace qx
