#pragma once

#include <memory>
#include <string>

#include "archive/SqlConnection.h"

namespace qx {

class StopSignal;

// A connection to a PostgreSQL server by a libpq connection string or URL,
// or nothing with why not in `why` (never quoting a password). `stop`, when
// given, ends the connecting and every later statement at once.
std::unique_ptr<SqlConnection> connectPostgres(const std::string& conninfo,
                                               const std::string& description,
                                               std::shared_ptr<StopSignal> stop, std::string* why);

}  // namespace qx
