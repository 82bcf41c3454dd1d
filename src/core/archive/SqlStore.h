#pragma once

#include <memory>
#include <string>

#include "archive/SqlConnection.h"
#include "archive/Store.h"

namespace qx {

// The failure a store reports for a failed statement.
ArchiveStatus sqlFailure(const std::string& where, const SqlError& error);

// The refusal of a lock on a radio another bench writes.
ArchiveStatus radioHeld(const std::string& serial, const std::string& holder);

// The store's queries, one table for both dialects; SqliteStore and
// PostgresStore add the connection and the radio lock.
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
    Archived<int> addJobs(std::span<const std::uint8_t> templateImage,
                          const std::vector<Job>& jobs) override;
    Archived<std::optional<HistoryEntry>> newestVersion(const std::string& radio) override;
    Archived<int> versionCount(const std::string& radio) override;
    Archived<std::vector<Job>> jobs(std::optional<JobState> state, int limit = 0) override;
    Archived<std::optional<Job>> takeJob(const std::string& serial,
                                         const std::string& bench) override;
    Archived<std::vector<std::uint8_t>> jobTemplate(const Job& job) override;
    Archived<bool> endJob(const JobEnd& end) override;
    Archived<int> cancelJobs(const std::string& serial) override;

    // A whole version by its id, image checked; for sending it on.
    Archived<Version> version(const std::string& id);
    Archived<std::vector<Note>> notes();

    SqlConnection& connection() { return *connection_; }

protected:
    // Opens the schema (migrating forward) on a connection just made.
    SqlStore(std::unique_ptr<SqlConnection> connection, std::string description);
    ArchiveStatus opened() const { return opened_; }

    // Runs `body`, turning a failed statement or a thrown status into the
    // status returned.
    template <class T, class F>
    Archived<T> guarded(const char* what, F&& body) {
        Archived<T> out;
        try {
            out.value = body();
        } catch (const SqlError& e) {
            out.status = sqlFailure(what, e);
        } catch (const ArchiveStatus& s) {
            out.status = s;
        }
        return out;
    }

private:
    ArchiveStatus writable() const;
    std::vector<HistoryEntry> historyRows(const std::string& radio);
    std::vector<std::uint8_t> image(const HistoryEntry& entry);
    // Stores an image once by its SHA-256; its SHA-256.
    std::string keepImage(std::span<const std::uint8_t> image);
    // A stored image, exact; nothing when it is missing or damaged.
    std::optional<std::vector<std::uint8_t>> restoredImage(const std::string& sha256);
    std::vector<Job> jobRows(const std::string& where, const std::vector<SqlParam>& params);

    std::unique_ptr<SqlConnection> connection_;
    std::string description_;
    int schema_ = 0;
    ArchiveStatus opened_;
};

// Times as the archive stores them: "2026-03-14T10:22:33.123Z", which sorts
// as text in time order in both dialects.
std::string archiveTimeText(ArchiveTime time);
std::optional<ArchiveTime> parseArchiveTime(const std::string& text);

}  // namespace qx
