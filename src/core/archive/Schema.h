#pragma once

#include <string>
#include <vector>

#include "archive/SqlConnection.h"

namespace qx {

// The schema version this program writes. Each step of the migration list
// takes a store from the version before it to its own.
inline constexpr int kSchemaVersion = 3;

// The statements of the migration to `version` in a dialect.
std::vector<std::string> migrationStatements(int version, SqlDialect dialect);

// The statement that adds what the radios' search looks in (serial, bench
// and channel names, lowercased) for the version whose id is $1, or for
// every version.
std::string addSearchTexts(bool oneVersion);

// The version a store's tables hold; 0 for a store without tables.
int storedSchemaVersion(SqlConnection& connection);

// Brings a store up to kSchemaVersion in one transaction (on PostgreSQL under
// a lock, so that two benches meeting a new server migrate once). Returns the
// version the store holds afterwards: a newer one is left as it is.
int migrate(SqlConnection& connection);

// The SQL an administrator runs once on a PostgreSQL server: the tables, owned
// by the administrator role, and the technicians' role, which may add and
// read but never change or remove a record.
std::string initSql();

// The roles initSql makes.
inline constexpr const char* kAdministratorRole = "qx_archive_admin";
inline constexpr const char* kTechnicianRole = "qx_archive_technician";

}  // namespace qx
