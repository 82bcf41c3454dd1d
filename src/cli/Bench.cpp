// qxr bench: radio after radio plugged into any cable, each written with its
// own job, verified and told "done, unplug".
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/Bench.h"
#include "app/FleetTable.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Recording.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "comm/DeviceWatcher.h"
#include "comm/EventLoop.h"
#include "common/AtomicFile.h"
#include "common/JsonText.h"

namespace qx::cli {
namespace {

// How many times the bench was told to end.
volatile std::sig_atomic_t stopAsked = 0;
// Each signal adds one, up to 2, and the handler does nothing else. The event loop reads the
// count, and a value of 2 or more means stop at once.
void onStop(int) {
    if (stopAsked < 2) stopAsked = stopAsked + 1;
}

// Builds fixed-width columns: port in 28, serial (or "-") in 12, and "row N" (or "-") in 7, then
// the bench advice. A failure appends its code and message, as in " (5) no answer". With no job,
// ": " and the message are appended.
std::string benchLine(const BenchRadio& b) {
    const FleetRadio& r = b.radio;
    char head[256];
    std::snprintf(head, sizeof head, "%-28s %-12s %-7s ", r.port.c_str(),
                  r.serial.empty() ? "-" : r.serial.c_str(),
                  r.row ? ("row " + std::to_string(r.row)).c_str() : "-");
    std::string line = head + benchAdvice(b);
    if (b.outcome == BenchOutcome::Failed)
        line += " (" + std::to_string(r.code) + ") " + r.message;
    else if (b.outcome == BenchOutcome::NoJob)
        line += ": " + r.message;
    // A radio that has ended and is no longer plugged gets "; unplugged", so a line changes when
    // the radio is pulled.
    if (b.outcome != BenchOutcome::Working && !b.plugged) line += "; unplugged";
    return line;
}

// One line a radio at each change it goes through; its end also on standard
// error, coloured with the bell when that is a terminal, so that the
// technician hears it across the room.
class BenchProgress {
public:
    BenchProgress(Bench& bench, bool json) : bench_(bench), json_(json) {
        // The terminal check is made once, when the progress object is built.
        terminal_ = ::isatty(STDERR_FILENO);
    }
    // Called for each change of a radio, by its index into the bench's radios. Nothing is printed
    // when the radio's line is the same as the one last shown for it.
    void changed(int index) {
        const BenchRadio& b = bench_.radios()[size_t(index)];
        const std::string text = benchLine(b);
        std::string& last = shown_[index];
        if (text == last) return;
        last = text;
        if (json_) {
            const FleetRadio& r = b.radio;
            const JsonValue line = {{"port", r.port},
                                    {"serial", r.serial},
                                    {"row", r.row},
                                    {"phase", fleetPhaseName(r.phase)},
                                    {"outcome", benchOutcomeName(b.outcome)},
                                    {"state", fleetStateName(r.state)},
                                    {"code", r.code},
                                    {"message", r.message},
                                    {"backup", r.backup},
                                    {"plugged", b.plugged},
                                    {"advice", benchAdvice(b)}};
            // JSON mode prints one object per line, with every field of the radio, and flushes
            // each at once.
            std::printf("%s\n", jsonText(line, JsonLayout::Rows, JsonChars::Utf8).c_str());
        } else {
            std::printf("%s\n", escapedText(text).c_str());
        }
        std::fflush(stdout);
        // The end is announced once for each radio, and only while it is still plugged. In JSON
        // mode it is not announced.
        const bool ended = b.outcome != BenchOutcome::Working && b.plugged && !told_[index];
        if (!ended || json_) return;
        told_[index] = true;
        // Done and DoneBefore count as good and show in green; any other end shows in red. Both
        // ring the bell.
        const bool good = b.outcome == BenchOutcome::Done || b.outcome == BenchOutcome::DoneBefore;
        if (terminal_)
            std::fprintf(stderr, "%s%s\033[0m\a\n", good ? "\033[32m" : "\033[31m",
                         escapedText(text).c_str());
    }

private:
    Bench& bench_;
    bool json_;
    bool terminal_ = false;
    // The last line shown for each radio index, kept so that a repeated change prints nothing.
    std::map<int, std::string> shown_;
    // Whether each radio index has already had its end announced.
    std::map<int, bool> told_;
};

}  // namespace

int runBench(Context& ctx) {
    Session s(ctx);
    const std::vector<std::string>& ops = ctx.args.operands;
    const bool tableGiven = ctx.args.has("table");
    // --table and a single TEMPLATE operand must come together; either one without the other is a
    // usage error.
    if (tableGiven != (ops.size() == 1))
        return usageError(ctx.command, "--table FLEET.csv goes with a TEMPLATE clone data file");
    CommandArchive archive = commandArchive(ctx.args, ctx.screen);
    if (!archive.error.empty()) return usageError(ctx.command, archive.error);
    std::unique_ptr<TableBenchJobs> table;
    if (tableGiven) {
        const std::string tablePath = ctx.args.value("table");
        const std::string& templatePath = ops[0];
        // A template that cannot be opened gives kExitNoInput; one that opens but cannot be used
        // gives kExitRefused.
        if (int code = s.open(templatePath))
            return code == kFileErrOpen ? kExitNoInput : kExitRefused;
        const FileRead text = readWholeFile(tablePath);
        if (!text) {
            std::fprintf(stderr, "qxr bench: cannot read %s: %s\n", tablePath.c_str(),
                         std::strerror(text.error));
            return kExitNoInput;
        }
        // Every row is checked before any radio is touched.
        FleetCheck check =
            checkFleetTable(ctx.texts, ctx.screen, s.settings, templatePath, text.bytes);
        // When the table is not ready, every problem is printed, then the command refuses before
        // watching for any device.
        if (!check.ready()) {
            for (const FleetProblem& p : check.problems)
                std::fprintf(stderr, "qxr bench: %s: %s\n", tablePath.c_str(),
                             escapedText(p.text(check.table)).c_str());
            return kExitRefused;
        }
        // Notes about the table are printed, but the bench still starts.
        for (const std::string& note : benchTableNotes(check.table))
            std::fprintf(stderr, "qxr bench: %s: %s\n", tablePath.c_str(), note.c_str());
        table = std::make_unique<TableBenchJobs>(templatePath, std::move(check.table));
    }
    // The bench's own table first, then the jobs queued in the archive
    // (qxr jobs add).
    BenchJobSources sources(std::move(table), archive.recorder.get());
    BenchJobs& jobs = sources.jobs();
    std::vector<std::string> folders;
    // --watch may repeat; its folders are watched in the order given, and kSerialByIdFolder is
    // used when none is given.
    for (const auto& [name, value] : ctx.args.options)
        if (name == "watch") folders.push_back(value);
    if (folders.empty()) folders.push_back(kSerialByIdFolder);

    FleetOptions options;
    // Radios are written at high speed unless --low-speed is given.
    options.highSpeed = !ctx.args.has("low-speed");
    options.archive = archive.recorder.get();
    Bench bench(ctx.texts, ctx.screen, s.settings, jobs, options, folders);
    BenchProgress progress(bench, ctx.args.has("json"));
    bench.onChange = [&progress](int i) { progress.changed(i); };

    // Ctrl+C ends the bench: radios being written go on to the end of their
    // write and verification; a second Ctrl+C stops them at once.
    struct sigaction handler = {}, previousInt = {}, previousTerm = {};
    // The same handler serves both SIGINT and SIGTERM, so both are counted alike. The earlier
    // handlers are kept and put back after the loop.
    handler.sa_handler = onStop;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGINT, &handler, &previousInt);
    ::sigaction(SIGTERM, &handler, &previousTerm);
    // The counter is reset before the bench starts, so only signals received from now on count.
    stopAsked = 0;
    std::string error;
    if (!bench.start(&error)) {
        std::fprintf(stderr, "qxr bench: cannot watch for devices: %s\n", error.c_str());
        return kExitSystem;
    }
    if (!ctx.args.has("json")) {
        std::string watched;
        for (const std::string& f : folders)
            watched += (watched.empty() ? "" : ", ") + f;
        std::fprintf(stderr, "qxr bench: watching %s; Ctrl+C ends\n", watched.c_str());
    }
    int stopped = 0;
    // The predicate handles each new signal once. The first stops the bench and, if radios are
    // still busy, says so. A second cancels them. The loop ends once a stop was asked and no radio
    // is busy.
    ctx.loop.runUntil([&] {
        if (stopAsked > stopped) {
            stopped = stopAsked;
            if (stopped == 1) {
                bench.stop();
                if (bench.busy())
                    std::fprintf(stderr,
                                 "qxr bench: stopping: radios being written are finished and "
                                 "verified first; Ctrl+C again stops them at once, partly "
                                 "written\n");
            } else {
                bench.cancel();
            }
        }
        return stopped > 0 && !bench.busy();
    });
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    // ArchiveEnd is made before recordRun and finished after it, so the bench run is recorded
    // under the "bench" name.
    ArchiveEnd ending(archive.recorder.get(), "bench");
    bench.recordRun();
    ending.finish();

    int done = 0, failed = 0;
    // Each radio as it was last seen: one written again since is no longer
    // partly written.
    std::map<std::string, const BenchRadio*> last;
    // done and failed count every entry, earlier attempts included. `last` keeps the latest entry
    // for each serial, or for the port when there is no serial.
    for (const BenchRadio& b : bench.radios()) {
        done += b.outcome == BenchOutcome::Done;
        failed += b.outcome == BenchOutcome::Failed;
        last[b.radio.serial.empty() ? b.radio.port : b.radio.serial] = &b;
    }
    // Said last, whatever scrolled by: a radio that must not be used.
    for (const auto& [radio, b] : last)
        if (b->leftPartly || b->radio.state == FleetState::PartlyWritten)
            std::fprintf(stderr, "qxr bench: %s %s: partly written: write it again\n",
                         b->radio.port.c_str(),
                         b->radio.serial.empty() ? "-" : b->radio.serial.c_str());
    if (!ctx.args.has("json"))
        std::printf("%d done, %d failed, of %zu radios plugged in\n", done, failed,
                    bench.radios().size());
    // Any failed entry makes the exit status kExitFleetFailed, even if that radio was later
    // written again.
    return failed ? kExitFleetFailed : 0;
}

}  // namespace qx::cli
