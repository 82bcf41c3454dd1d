#pragma once

#include <memory>
#include <string>

#include "archive/Recorder.h"
#include "cli/Commands.h"

namespace qx {
class Screen;
}

namespace qx::cli {

// The options of every radio command that keeps what it reads and writes.
extern const Option kArchiveOption;
extern const Option kNoArchiveOption;

// The archive a radio command records into, as its options say: none with
// --no-archive, else --archive, $QXR_ARCHIVE or the default file. A location
// refused (a password in it, say) is a wrong command line: `error` says why.
struct CommandArchive {
    std::unique_ptr<Recorder> recorder;
    std::string error;
};
// Its notices (a record the archive did not take at once) go to `screen`.
CommandArchive commandArchive(const Args& args, Screen& screen);

// At the command's end: what waited in the spool is sent while the archive
// makes progress (Ctrl+C stops the waiting), and what still waits is told on
// standard error with how to send it later.
void finishArchive(Recorder* recorder, const char* command);

}  // namespace qx::cli
