#pragma once

#include "app/ImageCompare.h"
#include "cli/Commands.h"

namespace qx {
class Document;
}

namespace qx::cli {

// The comparison a command line asks for (--sheet); kExitUsage when it names
// no sheet, else 0.
int comparisonOptions(const Context& ctx, CompareOptions& options);

// `other` compared with `mine` setting by setting and printed as the command
// line asks (--tsv, --json, else text): the exit status of qxr diff.
int showComparison(const Context& ctx, Document& mine, Document& other,
                   const CompareOptions& options);

}  // namespace qx::cli
