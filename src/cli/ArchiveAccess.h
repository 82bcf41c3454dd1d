#pragma once

#include <memory>

#include "archive/Store.h"
#include "cli/Commands.h"

namespace qx::cli {

// The exit status of an archive's failure.
int archiveExit(const ArchiveStatus& status);
// Tells the failure on standard error; its exit status.
int archiveTrouble(const Context& ctx, const ArchiveStatus& status);
// The archive the command line names (--archive, $QXR_ARCHIVE or the
// default file), opened for `purpose` (reading makes no archive where there
// is none); nothing after telling why not, with the exit status in `status`.
std::unique_ptr<Store> openArchive(const Context& ctx, int& status,
                                   OpenFor purpose = OpenFor::Recording);

}  // namespace qx::cli
