#include "cli/Recording.h"

#include <signal.h>

#include <csignal>
#include <cstdio>

#include "common/Screen.h"

namespace qx::cli {

const Option kArchiveOption = {"archive", 0, "LOCATION",
                               "the archive: sqlite:PATH, a postgresql:// URL or a libpq "
                               "connection string (default: $QXR_ARCHIVE, else the archive file "
                               "in the user's data folder)"};
const Option kNoArchiveOption = {"no-archive", 0, nullptr,
                                 "keep nothing of this command in the archive"};

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

}  // namespace

CommandArchive commandArchive(const Args& args, Screen& screen) {
    CommandArchive out;
    if (args.has("no-archive")) return out;
    const ArchiveLocation location = ArchiveLocation::chosen(args.value("archive"), {}, &out.error);
    if (!location.valid()) return out;
    out.recorder = std::make_unique<Recorder>(location);
    out.recorder->notice = [&screen](const std::string& text) { screen.notice(text); };
    return out;
}

void finishArchive(Recorder* recorder, const char* command) {
    if (!recorder) return;
    // Ctrl+C ends the wait for the archive at once; what it has not taken
    // stays in the spool.
    struct sigaction onCtrlC = {}, previous = {};
    onCtrlC.sa_handler = onInterrupt;
    sigemptyset(&onCtrlC.sa_mask);
    interrupted = 0;
    ::sigaction(SIGINT, &onCtrlC, &previous);
    const int waiting = recorder->finish([] { return interrupted != 0; });
    ::sigaction(SIGINT, &previous, nullptr);
    if (waiting > 0)
        std::fprintf(stderr,
                     "qxr %s: %d record%s of this bench wait%s in %s for the archive (%s); "
                     "qxr archive sync sends them\n",
                     command, waiting, waiting == 1 ? "" : "s", waiting == 1 ? "s" : "",
                     recorder->spoolPath().c_str(), recorder->location().describe().c_str());
}

}  // namespace qx::cli
