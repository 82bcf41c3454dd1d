#pragma once

#include <memory>
#include <string>

#include "archive/SqlConnection.h"

namespace qx {

class StopSignal;

// A connection to a SQLite file, made with `create` when missing; nothing,
// with why not in `why`, otherwise. `stop`, when given, ends a wait for the
// file's write lock and every later statement at once.
std::unique_ptr<SqlConnection> connectSqlite(const std::string& path, bool create,
                                             std::shared_ptr<StopSignal> stop, std::string* why);

}  // namespace qx
