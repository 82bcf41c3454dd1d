// qxr fleet plan and qxr fleet write: one template into many radios at once,
// each with the values of its row of a fleet table.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/Fleet.h"
#include "app/FleetPorts.h"
#include "app/FleetTable.h"
#include "cli/Commands.h"
#include "cli/Recording.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "comm/EventLoop.h"
#include "comm/PortName.h"
#include "comm/SerialDevices.h"
#include "comm/Task.h"
#include "common/AtomicFile.h"
#include "common/JsonText.h"
#include "common/Screen.h"
#include "image/FileResult.h"

namespace qx::cli {
namespace {

// How many times Ctrl+C was pressed.
volatile std::sig_atomic_t interrupted = 0;
// Counts presses but stops at 2, since the run loop only tells a first press (stop) from a second
// (cancel); the handler does nothing but write this sig_atomic_t.
void onInterrupt(int) {
    if (interrupted < 2) interrupted = interrupted + 1;
}

// One radio as a line: port, serial, variant, row, phase and progress, or
// its result.
std::string radioLine(const FleetRadio& r) {
    // The fixed columns are padded to widths 28, 12, 6 and 5 so all radios' lines line up; an
    // empty serial or variant, or a row of 0, shows as "-". The temporary "row N" string lives
    // until snprintf returns, so its c_str stays valid for the call.
    char head[256];
    std::snprintf(head, sizeof head, "%-28s %-12s %-6s %-5s ", r.port.c_str(),
                  r.serial.empty() ? "-" : r.serial.c_str(),
                  r.variant.empty() ? "-" : r.variant.c_str(),
                  r.row ? ("row " + std::to_string(r.row)).c_str() : "-");
    std::string line = head;
    // Until the radio is done the line ends with its phase and, once a total is known, the percent
    // done: done 300 of total 1200 gives 300*100/1200 = 25%.
    if (r.phase != FleetPhase::Done) {
        line += fleetPhaseName(r.phase);
        if (r.total > 0) line += " " + std::to_string(r.done * 100 / r.total) + "%";
        return line;
    }
    // A finished radio shows its state, its result code in brackets and its message instead of a
    // phase.
    line += std::string(fleetStateName(r.state)) + " (" + std::to_string(r.code) + ") " + r.message;
    return line;
}

// What the fleet's radios show while it runs: one line a port redrawn in place
// on a terminal; a plain line at every change of phase otherwise; with
// --json one object a line.
class FleetProgress {
public:
    // Redrawing in place needs cursor movement, so it is done only when standard output is a
    // terminal and --json is off.
    FleetProgress(FleetRun& run, bool json) : run_(run), json_(json) {
        terminal_ = !json && ::isatty(STDOUT_FILENO);
    }
    // Called through run.onChange for each change of a radio; on a terminal it prints nothing,
    // since the timer's redraw shows the change there.
    void changed(int index) {
        const FleetRadio& r = run_.radios()[size_t(index)];
        if (json_) {
            const JsonValue line = {{"port", r.port},
                                    {"serial", r.serial},
                                    {"phase", fleetPhaseName(r.phase)},
                                    {"state", fleetStateName(r.state)},
                                    {"code", r.code}};
            std::printf("%s\n", jsonText(line, JsonLayout::Rows, JsonChars::Utf8).c_str());
        } else if (!terminal_) {
            std::printf("%s\n", escapedText(radioLine(r)).c_str());
        }
        std::fflush(stdout);
    }
    void redraw() {
        if (!terminal_) return;
        const auto& radios = run_.radios();
        // After the first drawing the cursor is moved up one line per radio (ESC[nA) so the block
        // overwrites itself; each line is cleared (ESC[K) before it is written.
        if (drawn_) std::printf("\033[%zuA", radios.size());
        for (const FleetRadio& r : radios)
            std::printf("\r\033[K%s\n", escapedText(radioLine(r)).c_str());
        drawn_ = true;
        std::fflush(stdout);
    }
    // Trampoline for the task's plain function callback: self is the FleetProgress given to
    // setCallback.
    static void tick(void* self, cmcTask*) { static_cast<FleetProgress*>(self)->redraw(); }
    // A line of its own on standard error; the lines of the radios are
    // then drawn afresh below it.
    void note(const std::string& text) {
        // Standard output is flushed first so the note does not land inside pending radio lines;
        // clearing drawn_ makes the next redraw start below the note instead of moving up over it.
        std::fflush(stdout);
        std::fprintf(stderr, "qxr fleet: %s\n", text.c_str());
        drawn_ = false;
    }

private:
    FleetRun& run_;
    bool json_;
    bool terminal_ = false;
    bool drawn_ = false;
};

// Every --port in the order given, as a port path, plus the serial devices listed now when
// --all-ports is set; fleetPorts merges them and fills problem, which only fleet write treats as
// an error.
std::vector<std::string> portsOf(const Context& ctx, std::string& problem) {
    std::vector<std::string> given;
    for (const auto& [name, value] : ctx.args.options)
        if (name == "port") given.push_back(portPathFromArgument(value));
    const bool everyUsb = ctx.args.has("all-ports");
    return fleetPorts(given, everyUsb, everyUsb ? listSerialDevices() : std::vector<SerialDevice>{},
                      problem);
}

// For each table row: its line and key, then one indented "cell: before -> after" line per change,
// or "no change".
void printPlans(const std::vector<FleetRowPlan>& plans) {
    for (const FleetRowPlan& plan : plans) {
        std::printf("line %d  %s\n", plan.line, escapedText(plan.key).c_str());
        if (plan.changes.empty()) std::printf("    no change\n");
        for (const FleetChange& c : plan.changes)
            std::printf("    %s: %s -> %s\n", escapedText(c.cell).c_str(),
                        oneLine(c.before).c_str(), oneLine(c.after).c_str());
    }
}

}  // namespace

// Radios are written only from run.start, after the template, table, ports, every row,
// --only-failed, --report and the confirmation have all passed, so each earlier return leaves
// every radio as it was.
int runFleet(Context& ctx) {
    const std::vector<std::string>& ops = ctx.args.operands;
    const std::string& action = ops[0];
    if (action != "plan" && action != "write")
        return usageError(ctx.command, "'" + action + "' is no fleet command: plan or write");
    if (ops.size() != 2) return usageError(ctx.command, "a TEMPLATE clone data file is needed");
    const std::string& templatePath = ops[1];
    const std::string tablePath = ctx.args.value("table");

    Session s(ctx);
    // A template that cannot be opened is kExitNoInput and any other file result kExitRefused, so
    // fleet never ends with a raw file result code.
    if (int code = s.open(templatePath)) return code == kFileErrOpen ? kExitNoInput : kExitRefused;
    const FileRead text = readWholeFile(tablePath);
    if (!text) {
        std::fprintf(stderr, "qxr fleet: cannot read %s: %s\n", tablePath.c_str(),
                     std::strerror(text.error));
        return kExitNoInput;
    }
    std::string portProblem;
    const std::vector<std::string> ports = portsOf(ctx, portProblem);
    // Port problems count only for write; plan reads the table and prints its plans without any
    // port.
    if (action == "write") {
        if (!portProblem.empty()) return usageError(ctx.command, portProblem);
        if (ports.empty())
            return usageError(ctx.command, "fleet write needs --port or --all-ports");
    }
    // Every row is checked before any radio is touched.
    const FleetCheck check =
        checkFleetTable(ctx.texts, ctx.screen, s.settings, templatePath, text.bytes);
    const FleetTable& table = check.table;
    // plan prints the changes of every row even when the check then refuses the table, so the
    // problems can be read beside the plans.
    if (action == "plan") printPlans(check.plans);
    if (!check.ready()) {
        for (const FleetProblem& p : check.problems)
            std::fprintf(stderr, "qxr fleet: %s: %s\n", tablePath.c_str(),
                         escapedText(p.text(table)).c_str());
        std::fprintf(stderr, "qxr fleet: no radio was touched\n");
        return kExitRefused;
    }
    if (action == "plan") return 0;

    FleetOptions options;
    options.highSpeed = !ctx.args.has("low-speed");
    options.backup = !ctx.args.has("no-backup");
    options.verify = ctx.args.has("verify");
    // --only-failed reads an earlier report and failedInReport fills options.only with the radios
    // to write again. An unreadable report is kExitNoInput, one it cannot use kExitRefused, and
    // one where no radio failed ends with 0 and writes nothing.
    if (ctx.args.has("only-failed")) {
        const std::string earlier = ctx.args.value("only-failed");
        const FileRead report = readWholeFile(earlier);
        if (!report) {
            std::fprintf(stderr, "qxr fleet: cannot read %s: %s\n", earlier.c_str(),
                         std::strerror(report.error));
            return kExitNoInput;
        }
        if (std::string problem; !failedInReport(report.bytes, options.only, &problem)) {
            std::fprintf(stderr, "qxr fleet: %s: %s; no radio was touched\n", earlier.c_str(),
                         problem.c_str());
            return kExitRefused;
        }
        if (options.only.empty()) {
            std::printf("%s: no radio failed; nothing to write\n", earlier.c_str());
            return 0;
        }
    }
    const std::string reportPath = ctx.args.value("report");
    if (!reportPath.empty()) {
        // The report path is tried before any radio is written, so an unwritable path stops the
        // command with kExitCannotCreate while the radios are untouched.
        if (const int error = probeFileWrite(reportPath)) {
            std::fprintf(stderr, "qxr fleet: cannot write %s: %s; no radio was touched\n",
                         reportPath.c_str(), std::strerror(error));
            return kExitCannotCreate;
        }
    }
    const bool yes = ctx.args.has("yes");
    // Without --yes the confirmation must be asked on a terminal; with no terminal on standard
    // input the command ends with kExitNotConfirmed.
    if (!yes && !::isatty(STDIN_FILENO)) {
        std::fprintf(stderr,
                     "qxr fleet: writing radios overwrites their memory; confirm with --yes "
                     "when there is no terminal to ask on\n");
        return kExitNotConfirmed;
    }
    // --yes answers this question alone, not any the run may ask.
    ctx.screen.assumeYes = yes;
    const FleetConfirmation confirmed =
        confirmFleetWrite(ctx.screen, ctx.texts, templatePath, table, options, ports.size());
    // Reset straight after, so --yes cannot answer any later question of the run.
    ctx.screen.assumeYes = false;
    if (confirmed == FleetConfirmation::NothingToWrite) {
        std::fprintf(stderr, "qxr fleet: no radio was touched\n");
        return kExitRefused;
    }
    if (confirmed == FleetConfirmation::Declined) {
        std::fprintf(stderr, "qxr fleet: not confirmed; no radio was touched\n");
        return kExitNotConfirmed;
    }

    // An archive option error is a usage error; the run only gets a raw pointer to the recorder,
    // which archive keeps alive until runFleet returns.
    CommandArchive archive = commandArchive(ctx.args, ctx.screen);
    if (!archive.error.empty()) return usageError(ctx.command, archive.error);
    options.archive = archive.recorder.get();
    FleetRun run(ctx.texts, ctx.screen, s.settings, templatePath, table, options);
    const bool json = ctx.args.has("json");
    FleetProgress progress(run, json);
    run.onChange = [&progress](int i) { progress.changed(i); };
    // A repeating task redraws the radio lines at interval 200, so a terminal shows progress
    // between changes too; setInterval(-1) after the loop stops it before the final redraw.
    TaskPtr redraw = cmcTask::create();
    redraw->setCallback(&FleetProgress::tick, &progress);
    redraw->setInterval(200);
    // Ctrl+C stops every radio at its next safe point (a radio being written
    // is finished and verified first), a second one at once; the report
    // still says what each one holds.
    struct sigaction onCtrlC = {}, previous = {};
    onCtrlC.sa_handler = onInterrupt;
    sigemptyset(&onCtrlC.sa_mask);
    ::sigaction(SIGINT, &onCtrlC, &previous);
    // The counter is reset only after the handler is in place and before the run starts; the
    // previous handler is put back once the loop ends.
    interrupted = 0;
    run.start(ports);
    int stopped = 0;
    // Each pass compares the presses with those already handled: a first press calls run.stop(), a
    // second run.cancel(). Two presses seen in one pass take stopped from 0 to 2, so only cancel
    // is called. The loop ends once the run is finished.
    ctx.loop.runUntil([&] {
        if (interrupted > stopped) {
            stopped = interrupted;
            if (stopped == 1) {
                run.stop();
                if (!run.finished())
                    progress.note(
                        "stopping: radios being written are finished first; Ctrl+C again stops "
                        "them at once, partly written");
            } else {
                run.cancel();
            }
        }
        return run.finished();
    });
    ::sigaction(SIGINT, &previous, nullptr);
    // The final state is drawn once more with the timer stopped, then the archive recording is
    // finished.
    ArchiveEnd ending(archive.recorder.get(), "fleet");
    redraw->setInterval(-1);
    progress.redraw();
    ending.finish();

    const std::vector<FleetRadio>& radios = run.radios();
    if (json) {
        std::printf("%s", fleetReportJson(radios).c_str());
    } else {
        // Partly written radios are named on standard error, in red only when standard error is a
        // terminal.
        for (const FleetRadio& r : radios)
            if (r.state == FleetState::PartlyWritten)
                std::fprintf(stderr, "%s%s: %s%s\n", ::isatty(STDERR_FILENO) ? "\033[31m" : "",
                             r.port.c_str(), escapedText(r.message).c_str(),
                             ::isatty(STDERR_FILENO) ? "\033[0m" : "");
        int written = 0;
        for (const FleetRadio& r : radios)
            written += r.state == FleetState::Written;
        std::printf("%d of %zu radios written\n", written, radios.size());
    }
    // Any radio not written makes the status kExitFleetFailed. A report that cannot be written is
    // printed to standard error instead, and it sets kExitCannotCreate only when every radio was
    // written.
    int status = run.allWritten() ? 0 : kExitFleetFailed;
    if (!reportPath.empty()) {
        const std::string report = fleetReportFor(reportPath, radios);
        if (const FileWrite w = writeFileAtomically(reportPath, report); !w) {
            std::fprintf(stderr, "qxr fleet: the report could not be written to %s: %s\n",
                         reportPath.c_str(), std::strerror(w.error));
            std::fprintf(stderr, "%s", report.c_str());
            if (status == 0) status = kExitCannotCreate;
        }
    }
    // The hint names the report path when there is one, since --only-failed reads that report to
    // write the rest.
    if (!json && !run.allWritten()) {
        if (reportPath.empty())
            std::fprintf(stderr,
                         "qxr fleet: with --report OUT, --only-failed OUT then writes the "
                         "radios not written\n");
        else
            std::fprintf(stderr, "qxr fleet: --only-failed %s writes the radios not written\n",
                         reportPath.c_str());
    }
    return status;
}

}  // namespace qx::cli
