/*
 * Builds a command's archive recorder from its options. ArchiveEnd holds a SIGINT handler that
 * only sets a flag while the recorder drains its spool. The flag is a sig_atomic_t because the
 * handler writes it and the callback passed to Recorder::finish reads it. The handler is installed
 * when ArchiveEnd is constructed and the previous one is restored by finish or by the destructor.
 */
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
    // If the location is invalid the recorder stays null and the reason may be in out.error. With
    // --no-archive both are left empty.
    const ArchiveLocation location = ArchiveLocation::chosen(args.value("archive"), {}, &out.error);
    if (!location.valid()) return out;
    out.recorder = std::make_unique<Recorder>(location);
    // The lambda captures screen by reference, so screen must outlive the recorder.
    out.recorder->notice = [&screen](const std::string& text) { screen.notice(text); };
    return out;
}

ArchiveEnd::ArchiveEnd(Recorder* recorder, const char* command)
    : recorder_(recorder), command_(command) {
    if (!recorder_) return;
    struct sigaction onCtrlC = {};
    onCtrlC.sa_handler = onInterrupt;
    sigemptyset(&onCtrlC.sa_mask);
    // The flag is cleared before the handler is installed, so an earlier Ctrl+C does not end this
    // wait.
    interrupted = 0;
    ::sigaction(SIGINT, &onCtrlC, &previous_);
}

ArchiveEnd::~ArchiveEnd() {
    if (recorder_) ::sigaction(SIGINT, &previous_, nullptr);
}

void ArchiveEnd::finish() {
    if (!recorder_) return;
    // finish polls the lambda to know when to stop waiting, and returns how many records are still
    // in the spool.
    const int waiting = recorder_->finish([] { return interrupted != 0; });
    if (waiting > 0)
        std::fprintf(stderr,
                     "qxr %s: %d record%s of this bench wait%s in %s for the archive (%s); "
                     "qxr archive sync sends them\n",
                     command_, waiting, waiting == 1 ? "" : "s", waiting == 1 ? "s" : "",
                     recorder_->spoolPath().c_str(), recorder_->location().describe().c_str());
    // The recorder pointer is cleared so the destructor does not restore the handler a second
    // time.
    recorder_ = nullptr;
    ::sigaction(SIGINT, &previous_, nullptr);
}

}  // namespace qx::cli
