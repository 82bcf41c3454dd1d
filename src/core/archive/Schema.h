#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive/SqlConnection.h"

namespace qx {

// The schema version this program writes. Each step of the migration list
// takes a store from the version before it to its own.
inline constexpr int kSchemaVersion = 5;

// On a server the archive's tables and functions live in this schema, named
// in every statement, so that a login's own schema (which a server's search
// path looks in first) can never stand in for the shop's archive.
inline constexpr const char* kArchiveSchema = "qx_archive";

// The roles initSql makes.
inline constexpr const char* kAdministratorRole = "qx_archive_admin";
inline constexpr const char* kTechnicianRole = "qx_archive_technician";

// How far a bench's clock may run ahead of the archive's: a record dated
// later than the archive's now by more was not made by a bench.
inline constexpr int kClockSkewMinutes = 5;

// A statement of the archive in a dialect. Placeholders name what differs:
// {S} the archive's schema as a prefix ("qx_archive." on a server, nothing
// in a SQLite file), {SEQ} the column numbering rows in the order they came,
// {BYTES} a column of bytes, {TEXT_KEY} a text column as a unique index
// holds it, {NOW} the archive's clock as an archive time, {LATEST} the
// latest time a bench may give, {USER:$n} who records (on a server the
// login, in a file the user parameter $n), {TIME:$n} whether $n is an
// archive time in its exact form, {AFTER:$n} the archive's clock $n
// milliseconds on, {JOB_STATES} each job with its latest attempt and what
// its rows make of it now (jobStatesSql).
std::string archiveSql(std::string_view statement, SqlDialect dialect);

// The statements of the migration to `version` in a dialect, as the program
// of that version shipped them (placeholders aside).
std::vector<std::string> migrationStatements(int version, SqlDialect dialect);

// The version of the archive a connection reaches; 0 when there is none. On
// a server the archive's schema, else the tables a program of schema 3 or
// before made in the login's own search path (an older archive).
int storedSchemaVersion(SqlConnection& connection);

// Makes the archive or brings it up to kSchemaVersion in one transaction (on
// PostgreSQL under a lock, so that two administrators meeting it migrate
// once); on a server also moves an archive of schema 3 or before into the
// archive's schema, and (re)makes the functions technicians write through
// and their rights. Returns the version the store holds afterwards: a newer
// one is left as it is. Throws SqlError.
int migrate(SqlConnection& connection);

// The SQL an administrator runs once as a superuser in a new database of a
// PostgreSQL server: the roles (where the server has none yet), the archive
// owned by the administrator role, and the technicians' rights: they read
// the tables and write only through the archive's functions, which check
// what they are given and stamp the server's time and the login.
std::string initSql();

// What the archive takes from a store: each a list of rules and the rows it
// adds, one list for both stores. In a SQLite file the store runs the list
// in its write transaction; on a server the list is the body of a function
// of the archive's schema, owned by the administrator, so that a technician
// can add nothing the rules refuse, however they connect.
enum class ArchiveChange {
    KeepImage,       // sha256, size, zstd: a row if the image was new
    KeepImageCopy,   // sha256, size, zstd: a sound copy beside a damaged one
    RecordVersion,   // id, serial, model, kind, sha256, time, bench, user, port,
                     // program version, result code, result message, replaces,
                     // fleet run, channel names
    AddNote,         // id, version id, time, bench, user, text
    RecordFleetRun,  // id, time, bench, user, program version, report
    QueueJob,        // id, serial, template name, template sha256, table text,
                     // line, bench, user
    TakeJob,         // serial, bench, user, lease (ms): the id of the attempt
                     // made, if any (the job's id, "/", its number)
    CancelJobs,      // serial, bench, user: the ids of the jobs cancelled
    EndJob,          // job id, done (1 or 0), result code, message, bench (may be
                     // empty), the bench's time, user, attempt (0: the latest
                     // this login and bench made): a row if it ended now
    RenewLease,      // job id, bench, user, lease (ms): the lease's new end
    ReleaseJobs,     // serial, why, bench, user: the ids of the attempts released
};

// The derived table {JOB_STATES} stands for, in the archive's own words:
// one row a job (job_id, serial, seq, queued_at) with its latest attempt
// (attempt_id, attempt, bench, user_name, taken_at, lease_until: the
// latest of its renewals), that attempt's end (done, result_code,
// result_message, ended_at), release (released_at, released_by,
// released_on, release_why), the job's cancel (cancelled_at, cancelled_by)
// and its state now: 'done' when its latest attempt ended done, else
// 'cancelled', else 'waiting' when never taken or its latest attempt ended
// failed, was released or outlived its lease, else 'taken'.
std::string jobStatesSql();

// Carries out a change inside the caller's write transaction: the rows of
// its result. A rule it breaks is thrown as the ArchiveStatus saying which
// (Refused, or NotFound); a failed statement as SqlError.
SqlRows change(SqlConnection& connection, ArchiveChange which, const std::vector<SqlParam>& params);

}  // namespace qx
