#pragma once

#include <signal.h>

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

// A radio command's last part with its archive. From its making, Ctrl+C
// ends no more than the wait for the archive, so that a record still on its
// way is kept in the spool rather than lost with the program. finish() sends
// what waited in the spool while the archive makes progress (Ctrl+C stops the
// waiting) and tells on standard error what still waits and how to send it.
class ArchiveEnd {
public:
    ArchiveEnd(Recorder* recorder, const char* command);
    ~ArchiveEnd();
    ArchiveEnd(const ArchiveEnd&) = delete;
    ArchiveEnd& operator=(const ArchiveEnd&) = delete;
    void finish();

private:
    Recorder* recorder_;
    const char* command_;
    struct sigaction previous_ = {};
};

}  // namespace qx::cli
