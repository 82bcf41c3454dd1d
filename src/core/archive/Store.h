#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qx {

class ArchiveLocation;
class Spool;
class StopSignal;

// Times in the archive: UTC, to the millisecond.
using ArchiveTime = std::chrono::sys_time<std::chrono::milliseconds>;
ArchiveTime archiveNow();

// What a kept image is: a clone read, the backup read before a write, the
// image written, or the read that verified it.
enum class VersionKind { Read, Backup, Written, Verified };
const char* versionKindName(VersionKind kind);  // "read", "backup", "written", "verified"
std::optional<VersionKind> versionKindNamed(const std::string& name);

// Where, when and by whom an image came from or went into a radio: what a
// version and its line in a radio's history both say. `serial` is the shown
// form (serialNumberShown); empty when the identity carried no readable
// serial number, and such a version is a radio of its own, never merged with
// another.
struct VersionFacts {
    std::string id;  // a UUID; the record is stored once however often it is sent
    std::string serial;
    std::string model;
    VersionKind kind = VersionKind::Read;
    ArchiveTime time{};
    std::string bench;
    std::string user;
    std::string port;
    std::string programVersion;
    int resultCode = 0;
    std::string resultMessage;
    std::string replaces;  // for a write: the id of the version it replaced
    std::string fleetRun;  // the id of the fleet run it belongs to
};

// One image as it came from or went into a radio.
struct Version : VersionFacts {
    std::vector<std::uint8_t> image;
    // The channel names of the image as one text, so that a search finds
    // the radio by a name it carries.
    std::string channelNames;
};

struct FleetRunRecord {
    std::string id;
    ArchiveTime time{};
    std::string bench;
    std::string user;
    std::string programVersion;
    std::string report;  // the fleet report as JSON text
};

// A note is the one thing that can be added to a kept version later.
struct Note {
    std::string id;
    std::string versionId;
    ArchiveTime time{};
    std::string bench;
    std::string user;
    std::string text;
};

// A radio's programming queued by its serial number, carried out by whichever
// bench sees the radio first. Each take is an attempt with a lease its bench
// renews while it works. Waiting until a bench takes it, and again when its
// latest attempt ended failed, was released or outlived its lease; taken
// while that attempt's lease lasts; done once an attempt ended done with no
// other attempt after it; cancelled. `Failed` names no state of its own: as
// a filter it picks the waiting jobs whose latest attempt ended failed.
enum class JobState { Waiting, Taken, Done, Failed, Cancelled };
const char* jobStateName(JobState state);  // "waiting", "taken", "done", "failed", "cancelled"
std::optional<JobState> jobStateNamed(const std::string& name);

// A job's lease lasts this long from a take or renewal, by the archive's
// clock; a bench renews the leases it holds this often.
inline constexpr std::chrono::milliseconds kJobLease{120000};
inline constexpr std::chrono::milliseconds kJobLeaseRenewal{30000};

// The result code of a job taken and not carried out (its row or template
// refused, or taken too late): nothing of it went into the radio.
inline constexpr int kJobNotCarriedOut = 65;

// One take of a job and what became of it. Who took it and who released it
// are the logins the archive stamped (on a server, never what a program
// claims).
struct JobAttempt {
    int number = 0;  // counted from 1 per job
    std::string bench, user;
    ArchiveTime taken{};       // by the archive's clock
    ArchiveTime leaseUntil{};  // the latest its renewals gave
    std::optional<bool> done;  // its end as its bench told it: done, or failed
    int resultCode = 0;
    std::string resultMessage;
    std::optional<ArchiveTime> ended;
    std::optional<ArchiveTime> released;
    std::string releasedBy, releasedOn, releaseWhy;  // login, bench, why
};

struct Job {
    std::string id;            // a UUID
    std::string serial;        // the shown form
    std::string templateName;  // the template file's name, for lists
    std::string templateSha256;
    // The fleet table's header line, "\n", then the row's line as given (a
    // running count written in as the fleet write counts the row): the bench
    // reads the row with the table's own parser.
    std::string tableText;
    int line = 0;                        // the row's line in its table
    JobState state = JobState::Waiting;  // never Failed: see lastFailed()
    // Of its latest attempt (empty, 0 and none while never taken): the bench
    // and login that took it, its number, when and until when.
    std::string bench;
    std::string takenBy;
    int attempt = 0;
    std::optional<ArchiveTime> taken, leaseUntil;
    ArchiveTime queued{};
    ArchiveTime ended{};  // done or cancelled: when
    std::string cancelledBy;
    // The latest attempt's end, done or failed.
    int resultCode = 0;
    std::string resultMessage;
    std::vector<JobAttempt> attempts;  // oldest first

    const JobAttempt* lastAttempt() const { return attempts.empty() ? nullptr : &attempts.back(); }
    // Waiting again because its latest attempt ended failed.
    bool lastFailed() const {
        return state == JobState::Waiting && lastAttempt() && lastAttempt()->done == false;
    }
};

// What a bench asked for a radio's job found: the job now taken by it (its
// latest attempt this bench's), or else the serial's job that tells why
// none was: the one another bench holds, else its newest (done, cancelled,
// or taken a moment ago); neither when the archive holds no job of it.
struct JobTaking {
    std::optional<Job> job;
    std::optional<Job> newest;
};

// What a bench tells of a job it took: done or failed, with the result.
// Kept in the spool like a record while the archive cannot be told.
struct JobEnd {
    std::string jobId;
    bool done = false;
    int resultCode = 0;
    std::string message;
    std::string bench;  // the bench that took the job
    ArchiveTime time{};
    // Which of the job's attempts it ends; 0: the latest this login and
    // bench made (an end spooled before attempts were counted).
    int attempt = 0;
};

// The record as each caller fills it the same way: a new id and the time,
// bench (host name), user and program version of now where they are empty.
void stampHere(Version& version);
void stampHere(FleetRunRecord& run);
void stampHere(Note& note);
void stampHere(JobEnd& end);
std::string newRecordId();  // a random UUID (version 4)
std::string benchName();
std::string userName();

// A radio as the radios list shows it. `radio` is what history() and get()
// take: the serial, or for a radio without one the id of its only version.
struct RadioSummary {
    std::string radio;
    std::string serial;  // empty: "no serial"
    std::string model;
    std::string port;  // of the newest version; what tells a radio without serial apart
    ArchiveTime newest{};
    std::optional<ArchiveTime> lastRead;   // read or backup
    std::optional<ArchiveTime> lastWrite;  // written or verified
    int versions = 0;
};

struct RadioFilter {
    std::string model;                 // its newest version's model variant; empty: any
    std::optional<ArchiveTime> since;  // radios with a version at or after it
    // Part of a serial, a channel name or a bench, letter case aside.
    std::string search;
    // A page of the list: at most `limit` radios (0: all) after the first
    // `offset`.
    int limit = 0;
    int offset = 0;
};

struct HistoryEntry : VersionFacts {
    // Counted from 1 per radio in the order the archive took the versions (a
    // spooled one when it arrived), so that a number once given never changes.
    int number = 0;
    // When the archive took it, by the archive's own clock (`time` is the
    // bench's); none for a version kept before the archive told.
    std::optional<ArchiveTime> arrived;
    int replacedNumber = 0;  // 0: replaced nothing (or a version of no serial)
    std::string sha256;
    std::int64_t size = 0;
    std::vector<Note> notes;
};

// Which version get() hands out: by number; or of the versions the bench
// dated at or before a time, the one the archive took last; or the one it
// took last of all. A bench's time only ever picks among versions, never
// which of them is the newest: a clock set wrong cannot hide a later record.
struct VersionWanted {
    std::string radio;
    int number = 0;                         // 0: by time
    std::optional<ArchiveTime> atOrBefore;  // neither: the newest
};

enum class ArchiveFailure {
    None,
    Unreachable,  // the store cannot be opened or reached now
    NewerSchema,  // made by a newer program: read, never written
    Damaged,      // a stored image does not match its SHA-256
    Held,         // another bench is writing the radio
    NotFound,
    Refused,  // the location or the request is not one the store takes
    Failed,   // the store said no; the message says why
};

struct ArchiveStatus {
    ArchiveFailure failure = ArchiveFailure::None;
    std::string message;
    std::string holder;                    // Held: the bench writing the radio
    std::optional<ArchiveTime> heldSince;  // Held: since when, when known

    ArchiveStatus() = default;
    ArchiveStatus(ArchiveFailure f, std::string m, std::string h = {},
                  std::optional<ArchiveTime> since = {})
        : failure(f), message(std::move(m)), holder(std::move(h)), heldSince(since) {}

    explicit operator bool() const { return failure == ArchiveFailure::None; }
};

// A value, or why there is none.
template <class T>
struct Archived {
    T value{};
    ArchiveStatus status;

    explicit operator bool() const { return bool(status); }
};

struct Retrieved {
    HistoryEntry entry;
    std::vector<std::uint8_t> image;  // exact, its SHA-256 checked
};

// Held while a bench writes a radio; released when destroyed.
class RadioLock {
public:
    RadioLock() = default;
    explicit RadioLock(std::function<void()> release) : release_(std::move(release)) {}
    RadioLock(RadioLock&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    RadioLock& operator=(RadioLock&& other) noexcept;
    RadioLock(const RadioLock&) = delete;
    RadioLock& operator=(const RadioLock&) = delete;
    ~RadioLock() { release(); }

    bool held() const { return bool(release_); }
    void release();

private:
    std::function<void()> release_;
};

// What sync() sent from a spool.
struct SyncCount {
    int sent = 0;          // records the store did not hold yet
    int alreadyThere = 0;  // sent before: the store keeps them once
    int refused = 0;       // kept in the spool: the store would not take them
    std::string firstRefusal;
};

// The archive of every clone read and write. Append-only: records are added,
// never changed or removed. Every record is added whole or not at all, and
// added once per id (sending it again is no change, so import and sync can
// send freely).
class Store {
public:
    virtual ~Store() = default;

    // Where this store is, in words without any password.
    virtual std::string describe() const = 0;
    // The schema version the store holds (this program knows kSchemaVersion).
    virtual int schemaVersion() = 0;

    // Each true when the record was new, false when the store held it already.
    virtual Archived<bool> record(const Version& version) = 0;
    virtual Archived<bool> recordFleetRun(const FleetRunRecord& run) = 0;
    virtual Archived<bool> addNote(const Note& note) = 0;

    // Newest first.
    virtual Archived<std::vector<RadioSummary>> radios(const RadioFilter& filter) = 0;
    virtual Archived<std::vector<HistoryEntry>> history(const std::string& radio) = 0;
    // The newest version of a radio in the order the archive took them
    // (its history's last line, notes aside), none when it holds none;
    // and how many it holds. Neither reads an image.
    virtual Archived<std::optional<HistoryEntry>> newestVersion(const std::string& radio) = 0;
    virtual Archived<int> versionCount(const std::string& radio) = 0;
    virtual Archived<Retrieved> get(const VersionWanted& wanted) = 0;
    virtual Archived<std::vector<FleetRunRecord>> fleetRuns() = 0;
    // The radios (serials, sorted) whose versions hold exactly the image of
    // this SHA-256; versions of no serial are nobody's.
    virtual Archived<std::vector<std::string>> radiosHolding(const std::string& sha256) = 0;

    // While the lock lives, another bench's lock on the serial is refused
    // (Held, naming this bench and since when), whichever program or host
    // asks. A lock that outlives its store is released with it.
    virtual Archived<RadioLock> lockRadio(const std::string& serial, const std::string& bench) = 0;

    // Queues one job a radio, all with the same template (stored once), all
    // or none: a serial that has a waiting job already is refused, as is a
    // job without id or serial. The number of jobs added (a job sent again
    // is no change).
    virtual Archived<int> addJobs(std::span<const std::uint8_t> templateImage,
                                  const std::vector<Job>& jobs) = 0;
    // Newest first; every job when no state is given; at most `limit` (0:
    // all).
    virtual Archived<std::vector<Job>> jobs(std::optional<JobState> state, int limit = 0) = 0;
    // The jobs of a radio, newest first.
    virtual Archived<std::vector<Job>> jobsOf(const std::string& serial) = 0;
    // The waiting job of the serial, now taken by `bench` until its lease
    // (by the archive's clock) runs out, unless renewed; when there is none,
    // why (JobTaking). However many benches ask at once, one of them gets it.
    virtual Archived<JobTaking> takeJob(const std::string& serial, const std::string& bench,
                                        std::chrono::milliseconds lease = kJobLease) = 0;
    // Extends the lease of the job's latest attempt to `lease` from now; its
    // new end. Refused unless this login and `bench` took it, and once it
    // was released, ended or cancelled, or another bench took the job over.
    virtual Archived<ArchiveTime> renewLease(const std::string& jobId, const std::string& bench,
                                             std::chrono::milliseconds lease = kJobLease) = 0;
    // The job's template, exact, its SHA-256 checked (Damaged otherwise).
    virtual Archived<std::vector<std::uint8_t>> jobTemplate(const Job& job) = 0;
    // Ends an attempt of a taken job, done or failed, once: true when this
    // call ended it, false when it had ended already; a job no bench took is
    // refused. The end of an attempt whose lease ran out or that was
    // released is kept too: done, it makes the job done unless another
    // attempt followed; failed, it changes nothing.
    virtual Archived<bool> endJob(const JobEnd& end) = 0;
    // Cancels the waiting jobs of the serial; how many. A taken job goes on.
    virtual Archived<int> cancelJobs(const std::string& serial) = 0;
    // Releases the jobs of the serial a bench took and has not ended (its
    // bench is gone): each waits again at once, recorded with who (the
    // login, stamped by the archive), this bench and why; how many.
    virtual Archived<int> releaseJobs(const std::string& serial, const std::string& why) = 0;

    // Sends every record of the spool the store does not hold yet.
    Archived<SyncCount> sync(Spool& spool);
};

// What a store is opened for. Reading never makes an archive where there is
// none; Setup (qxr archive init) makes or migrates one.
enum class OpenFor { Reading, Recording, Setup };

// The store at a location: a SQLite file or a PostgreSQL server. A store of
// a newer schema opens for reading only. `stop`, when given, ends the
// opening and every later call on the store at once (as unreachable), from
// any thread.
Archived<std::unique_ptr<Store>> openStore(const ArchiveLocation& location,
                                           OpenFor purpose = OpenFor::Recording,
                                           std::shared_ptr<StopSignal> stop = {});

}  // namespace qx
