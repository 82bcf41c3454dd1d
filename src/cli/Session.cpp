/*
 * Opens a file into the session's document and builds headless sheets from its parser and the
 * sheet options chosen for a bank.
 */
#include "cli/Session.h"

namespace qx::cli {

int Session::open(const std::string& path) {
    return doc.open(path).code;
}

HeadlessSheet Session::sheet(const SheetDescriptor& d, int bank) {
    return HeadlessSheet(d.key, ctx.texts, doc.parser(), doc.sheet(d, bank).options);
}

}  // namespace qx::cli
