/*
 * Fills the empty fields of records with the local id, time, host, login and program version, and
 * maps the version-kind and job-state enums to and from their names. Record ids are version 4
 * UUIDs from kernel randomness. RadioLock wraps a release callback that runs at most once.
 * openStore checks the location, then hands it to the SQLite or PostgreSQL store by its kind and
 * passes back that store's value and status.
 */
#include "archive/Store.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "archive/ArchiveLocation.h"
#include "archive/PostgresStore.h"
#include "archive/Spool.h"
#include "archive/SqliteStore.h"
#include "common/EnumNames.h"
#include "common/Paths.h"

namespace qx {
namespace {

// Only empty fields are filled, so a record sent again keeps its id and the store adds it once.
template <class R>
void stampCommon(R& record) {
    if (record.id.empty()) record.id = newRecordId();
    // The zero time is taken as unset; a record dated exactly at the epoch would be restamped.
    if (record.time == ArchiveTime{}) record.time = archiveNow();
    if (record.bench.empty()) record.bench = benchName();
    if (record.user.empty()) record.user = userName();
}

}  // namespace

ArchiveTime archiveNow() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now());
}

namespace {

constexpr EnumName<VersionKind> kVersionKindNames[] = {
    {VersionKind::Read, "read"},
    {VersionKind::Backup, "backup"},
    {VersionKind::Written, "written"},
    {VersionKind::Verified, "verified"},
};
static_assert(namesEveryValue(kVersionKindNames));

constexpr EnumName<JobState> kJobStateNames[] = {
    {JobState::Waiting, "waiting"}, {JobState::Taken, "taken"},         {JobState::Done, "done"},
    {JobState::Failed, "failed"},   {JobState::Cancelled, "cancelled"},
};
static_assert(namesEveryValue(kJobStateNames));

}  // namespace

const char* versionKindName(VersionKind kind) {
    return nameOf(kVersionKindNames, kind);
}

std::optional<VersionKind> versionKindNamed(const std::string& name) {
    return valueNamed(kVersionKindNames, name);
}

const char* jobStateName(JobState state) {
    return nameOf(kJobStateNames, state);
}

std::optional<JobState> jobStateNamed(const std::string& name) {
    return valueNamed(kJobStateNames, name);
}

std::string newRecordId() {
    std::uint8_t b[16] = {};
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted (EINTR), so the loop asks
    // again for what is still missing.
    while (got < sizeof b) {
        const ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n < 0 && errno != EINTR) {
            // No kernel source: the library's, rather than waiting forever.
            std::random_device device;
            for (; got < sizeof b; ++got)
                b[got] = std::uint8_t(device());
        }
    }
    // For example b[6] = 0xA7 becomes 0x47, so the third group starts with 4; b[8] = 0xF3 becomes
    // 0xB3, so the fourth group starts with 8, 9, a or b.
    b[6] = std::uint8_t((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = std::uint8_t((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

std::string benchName() {
    char host[256] = {};
    // Passing one byte less keeps the last byte zero, so a truncated name that gethostname leaves
    // unterminated still ends.
    if (gethostname(host, sizeof host - 1) != 0 || !*host) return "unknown bench";
    return host;
}

std::string userName() {
    // The effective user's password entry first, then LOGNAME, then the numeric uid, so the result
    // is never empty.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    const char* name = std::getenv("LOGNAME");
    return name && *name ? name : std::to_string(geteuid());
}

void stampHere(Version& version) {
    stampCommon(version);
    if (version.programVersion.empty()) version.programVersion = programVersion();
}

void stampHere(FleetRunRecord& run) {
    stampCommon(run);
    if (run.programVersion.empty()) run.programVersion = programVersion();
}

void stampHere(Note& note) {
    stampCommon(note);
}

// A job end carries neither id nor user: only its time and bench are filled.
void stampHere(JobEnd& end) {
    if (end.time == ArchiveTime{}) end.time = archiveNow();
    if (end.bench.empty()) end.bench = benchName();
}

// Self-move is skipped; otherwise the lock held now is released before taking the other's, which
// is left empty so its destructor releases nothing.
RadioLock& RadioLock::operator=(RadioLock&& other) noexcept {
    if (this != &other) {
        release();
        release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
}

// The callback is cleared before it runs, so a second release or the destructor runs it no more.
void RadioLock::release() {
    if (auto r = std::exchange(release_, nullptr)) r();
}

Archived<SyncCount> Store::sync(Spool& spool) {
    return spool.sendTo(*this);
}

Archived<std::unique_ptr<Store>> openStore(const ArchiveLocation& location, OpenFor purpose,
                                           std::shared_ptr<StopSignal> stop) {
    Archived<std::unique_ptr<Store>> out;
    if (!location.valid()) {
        out.status = {ArchiveFailure::Refused, "no archive location given", {}};
        return out;
    }
    // Any valid location not of the SQLite kind goes to PostgreSQL.
    if (location.kind() == ArchiveLocation::Kind::Sqlite) {
        auto opened = SqliteStore::open(location.target(), purpose, std::move(stop));
        out.value = std::move(opened.value);
        out.status = std::move(opened.status);
    } else {
        auto opened =
            PostgresStore::open(location.target(), location.describe(), purpose, std::move(stop));
        out.value = std::move(opened.value);
        out.status = std::move(opened.status);
    }
    return out;
}

}  // namespace qx
