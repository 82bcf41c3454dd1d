#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FleetTable.h"
#include "app/RadioLine.h"
#include "archive/Recorder.h"
#include "archive/Store.h"
#include "comm/Task.h"
#include "image/Eeprom.h"
#include "image/Kinds.h"

namespace qx {

class cmcGTex;
class Settings;
class Shell;
class Document;
class Recorder;

// The codes of a radio's failures that are no clone error: those of the
// command line's exit statuses for the same failures, and the fleet's own
// outcomes, which no command ends with.
inline constexpr int kFleetRowRefused = 65;    // its row or the template is refused
inline constexpr int kFleetBackupFailed = 73;  // its backup could not be written
inline constexpr int kFleetSkipped = 30;       // no row for it, or left out of a re-run
inline constexpr int kFleetOtherVariant = 31;  // it holds another variant than the template

// What a fleet write does besides writing.
struct FleetOptions {
    bool highSpeed = true;
    // Each radio's memory is read into the read backup folder first.
    bool backup = true;
    // The written range is read back and compared byte for byte.
    bool verify = false;
    // Each radio's backup, write and verification, and the run's report, are
    // kept in this archive; none: in no archive.
    Recorder* archive = nullptr;
    // Serials not in this set are left alone (a re-run of the failed ones);
    // empty: every radio. The count `{n}` a radio had stays its own.
    std::map<std::string, int> only;
};

enum class FleetPhase { Waiting, Identity, Backup, Writing, Verifying, Done };
const char* fleetPhaseName(FleetPhase phase);

// Where a radio stands at the end.
enum class FleetState {
    Pending,
    Written,        // written (and verified, when asked)
    Failed,         // not written: its old memory is as it was
    PartlyWritten,  // the write stopped half-way: the radio must be written again
    Skipped,        // no row for it, or left out of a re-run: never touched
    Untouched,      // cancelled before anything was written
};
const char* fleetStateName(FleetState state);

// One radio of the fleet: one line of the live table and of the report.
struct FleetRadio {
    std::string port;
    std::string serial;
    // The radio's own variant as read for its backup (or from a read of it
    // kept earlier); the template's while neither tells it.
    std::string variant;
    int row = 0;  // the table line it took; 0 for none
    int counter = 0;
    FleetPhase phase = FleetPhase::Waiting;
    FleetState state = FleetState::Pending;
    int code = 0;  // the clone error code
    std::string message;
    std::string backup;  // the file of its read backup
    // The settings the write changes against that backup; -1 without one.
    int changes = -1;
    std::string sha256;  // of the image written
    std::string start;   // local time, ISO 8601
    double seconds = 0;
    std::int64_t done = 0, total = 0;  // bytes of the phase
    std::int64_t wireBytes = 0;        // over the line, both ways, all phases
};

// What one radio is written with: a template and its row of a table.
struct FleetWork {
    // The template file, opened as File Open opens it; or, when
    // `templateMemory` is not empty, that memory (a template kept elsewhere)
    // named `templateName`.
    std::string templatePath;
    std::vector<std::uint8_t> templateMemory;
    std::string templateName;
    std::shared_ptr<const FleetTable> table;
    std::size_t row = 0;  // of table->rows
    int counter = 0;      // what the row's {n} stands for
    // The line of the table the work was queued from, when `table` holds
    // that one row alone; 0: the row's own line.
    int line = 0;
};

// What becomes of an identified radio: its work, or else the end it is left
// at, untouched.
struct FleetDecision {
    std::optional<FleetWork> work;
    FleetState state = FleetState::Skipped;
    int code = kFleetSkipped;
    std::string message;
};

// One radio's part of a fleet write, on one port: its identity, the work its
// serial number decides, the backup read, the write through the gate of
// every write and the verification. Its own clone manager and its own copy of
// the template; it shares nothing with the radios beside it.
class FleetRadioJob {
public:
    // Decides the radio's work, now or later (a bench asks the archive):
    // `decided` is called once, on the loop, while the job lives.
    using Decided = std::function<void(FleetDecision)>;
    using Decide = std::function<void(const FleetRadio&, Decided decided)>;
    FleetRadioJob(cmcGTex& texts, Shell& shell, Settings& settings, const FleetOptions& options,
                  std::string runId, std::string port, Decide decide);
    ~FleetRadioJob();
    FleetRadioJob(const FleetRadioJob&) = delete;
    FleetRadioJob& operator=(const FleetRadioJob&) = delete;

    // Starts with the identity read; a port that cannot be opened ends the
    // job at once.
    void start();
    // Stops where no radio is left partly written: one not yet being written
    // ends at once with nothing written; one in its write goes on to the end
    // of the write and of its verification.
    void stop();
    // Stops at once, in the middle of a write too (the cable is gone); the
    // radio then says what it holds.
    void cancel();
    bool finished() const { return radio_.phase == FleetPhase::Done; }
    // Ended, and the archive has told what became of the radio's last
    // version (at once without an archive).
    bool settled() const { return finished() && !recordPending_; }
    // The radio, its progress as of now.
    const FleetRadio& radio();
    // What the job did to the radio, for its line in the messages: the
    // archive's number of the version it left, once settled.
    RadioDeed deed() const;

    // Called whenever the radio changes phase or ends. The job must not be
    // destroyed from inside it: its clone manager may be on the stack.
    std::function<void()> onChange;
    // Called once, when the job has settled.
    std::function<void()> onSettled;

private:
    struct Clone;
    void identified();
    void carryOut(FleetDecision decision);
    void end(FleetState state, int code, const std::string& message);
    void changed();
    void countWire();
    void backupRead();
    // False, having ended the job, when the radio holds another variant than
    // the template; `source` says how that is known.
    bool sameVariant(ModelKind held, const std::string& source);
    // Takes the radio's hold in the archive, then writes.
    void write();
    void send();
    void verify();
    void archiveVersion(VersionKind kind, const cmcEeprom& memory, int code,
                        const std::string& message);
    void recorded(const RecordOutcome& outcome);
    void tellSettled();

    cmcGTex& texts_;
    Shell& shell_;
    Settings& settings_;
    FleetOptions options_;
    std::string runId_;
    Decide decide_;
    FleetRadio radio_;
    bool cancelled_ = false;
    bool stopping_ = false;
    bool writing_ = false;  // from the first byte sent on
    bool verified_ = false;
    // The last version the radio's write left (the write, or its
    // verification), until the archive tells what became of it.
    ArchiveCall lastRecord_;
    bool recordPending_ = false;
    int recordNumber_ = 0;
    std::string recordNote_;
    bool settledTold_ = false;
    std::unique_ptr<Clone> c_;
};

// Writes one template into many radios at once, each personalised with its
// row of the fleet table: one clone job per port, all driven by the one
// timer host, sharing nothing but the template and the report. One radio's
// fault ends its own job only.
class FleetRun {
public:
    FleetRun(cmcGTex& texts, Shell& shell, Settings& settings, std::string templatePath,
             FleetTable table, FleetOptions options);
    ~FleetRun();
    FleetRun(const FleetRun&) = delete;
    FleetRun& operator=(const FleetRun&) = delete;

    // Starts a job on every port; false when one is already running.
    bool start(const std::vector<std::string>& ports);
    // Every job stops where no radio is left partly written
    // (FleetRadioJob::stop); the report says what each radio holds.
    void stop();
    // Every job stops at once, radios in their write left partly written.
    void cancel();
    bool finished() const;
    // The radios, in the order of the ports, their progress as of now.
    const std::vector<FleetRadio>& radios();
    // Whether every radio was written.
    bool allWritten() const;

    // Called whenever a radio changes phase or ends, with its index.
    std::function<void(int)> onChange;

private:
    FleetDecision decide(const FleetRadio& radio);
    // The run's report, once every radio is done.
    void archiveRun();
    // The radio's one line in the messages.
    void tellLine(const FleetRadioJob& job);

    cmcGTex& texts_;
    Shell& shell_;
    Settings& settings_;
    std::string template_;
    std::shared_ptr<const FleetTable> table_;
    FleetOptions options_;
    std::vector<std::unique_ptr<FleetRadioJob>> jobs_;
    std::vector<FleetRadio> radios_;
    int arrivals_ = 0;
    std::string runId_;
    bool runRecorded_ = false;
};

// The report as comma-separated values and as JSON, one radio a line/object.
std::string fleetReportCsv(const std::vector<FleetRadio>& radios);
std::string fleetReportJson(const std::vector<FleetRadio>& radios);
// The report in the form a file of that name takes: JSON for a name ending
// in ".json" (in any case), comma-separated values otherwise.
std::string fleetReportFor(const std::string& path, const std::vector<FleetRadio>& radios);
// The serials (with their running count) a report says were not written,
// read from either form. False when the text is no fleet report, or a
// counter in it is no running count (out of the integer range): nothing is
// taken, and `problem` says why, by line ("line 3: the counter ...").
bool failedInReport(const std::string& text, std::map<std::string, int>& failed,
                    std::string* problem = nullptr);

// How many radios a write on `ports` ports can write before any is
// identified: one a port when the table has a row for any radio ("*") and
// every radio is written; else at most as many as the table (and a re-run's
// `options.only`) names.
struct FleetReach {
    int radios = 0;
    bool every = false;  // every radio on the ports
};
FleetReach fleetReach(const FleetTable& table, const FleetOptions& options, std::size_t ports);

// The question before a fleet write of `what` (the template's name), with
// the radios it can write counted as fleetReach counts them. A template that
// is one radio's programming says whose: `whose` (its serial), else the
// radio its file's name tells (originOfFile).
std::string fleetWriteQuestion(const std::string& what, const FleetTable& table,
                               const FleetOptions& options, std::size_t ports,
                               const std::string& whose = {});

// Asks that question through the shell, as both programs ask it before a
// fleet write. When no radio on the ports could be written, says so instead
// and asks nothing.
enum class FleetConfirmation { Confirmed, Declined, NothingToWrite };
FleetConfirmation confirmFleetWrite(Shell& shell, cmcGTex& texts, const std::string& what,
                                    const FleetTable& table, const FleetOptions& options,
                                    std::size_t ports, const std::string& whose = {});

}  // namespace qx
