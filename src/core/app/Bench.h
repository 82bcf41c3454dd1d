#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/BenchJobs.h"
#include "app/Fleet.h"
#include "app/FleetTable.h"
#include "archive/Recorder.h"

namespace qx {

class cmcGTex;
class Settings;
class Shell;
class DeviceWatcher;
class Recorder;

// What a bench tells of its table before it starts: each "*" row, which is
// no job on a bench, by its line.
std::vector<std::string> benchTableNotes(const FleetTable& table);

// How a radio on the bench stands, beyond the fleet's phases.
enum class BenchOutcome {
    Working,
    Done,        // written and verified: unplug it
    DoneBefore,  // its job was done earlier in this run: not written again
    NoJob,       // no work for it: not written now
    Failed,      // see the radio's state, code and message
};
const char* benchOutcomeName(BenchOutcome outcome);

// One radio plugged into the bench: a line from its appearance on.
struct BenchRadio {
    FleetRadio radio;  // its port is the device as it appeared
    BenchOutcome outcome = BenchOutcome::Working;
    std::string jobId;
    bool plugged = true;
    // Left partly written by an earlier write (in this run, or as its job
    // source tells) and not written since: it must not be used as it is.
    bool leftPartly = false;
    // From the device's appearance to its write starting; < 0 until then.
    double secondsToWrite = -1;
};

// What the technician is to do with a radio now, in a few words.
std::string benchAdvice(const BenchRadio& radio);
// Whether a radio's tile is red: it failed, or is partly written.
bool benchAlarm(const BenchRadio& radio);
// The radio's one line in the messages, at its end.
RadioDeed benchDeed(const BenchRadio& radio, const RadioDeed& done);

// A bench: radios plugged into any cable, each carried through the fleet's
// sequence for one radio (identity, its job, backup, the write through the
// gate of every write, verification) as soon as its device appears in a
// watched folder, independently of the others.
class Bench {
public:
    // `options` as the fleet takes them; every radio is backed up and
    // verified whatever they say.
    Bench(cmcGTex& texts, Shell& shell, Settings& settings, BenchJobs& jobs, FleetOptions options,
          std::vector<std::string> folders, std::int32_t intervalMs = 100);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Starts watching; false, with the reason, when no folder can be watched.
    bool start(std::string* error = nullptr);
    // No radio is taken on from now on; those not yet being written stop at
    // once, those being written go on to the end of their write and its
    // verification (FleetRadioJob::stop).
    void stop();
    // As stop, but radios being written stop at once too, left partly
    // written: the technician's second word when the first was not enough.
    void cancel();
    // Whether a radio is still being worked on, or its line is still to be
    // told.
    bool busy() const;

    // Every radio since the start, in the order they appeared.
    const std::vector<BenchRadio>& radios();
    // Called at every change of a radio's phase or outcome, when it is
    // unplugged, and once its line is told, with its index.
    std::function<void(int)> onChange;

    // The run's report for the archive: what became of each radio.
    void recordRun();

private:
    struct Line;
    void appeared(const std::string& device);
    void gone(const std::string& device);
    void decide(std::size_t index, const FleetRadio& radio, FleetRadioJob::Decided decided);
    void changed(std::size_t index);
    void settled(std::size_t index);
    // Drops the clone jobs of radios unplugged and ended.
    void sweep();

    cmcGTex& texts_;
    Shell& shell_;
    Settings& settings_;
    BenchJobs& jobs_;
    FleetOptions options_;
    std::unique_ptr<DeviceWatcher> watcher_;
    std::vector<std::unique_ptr<Line>> lines_;
    std::vector<BenchRadio> radios_;
    std::set<std::string> done_;  // serials whose job was done in this run
    // Serials whose last write in this run left them partly written.
    std::set<std::string> partly_;
    std::string runId_;
    bool stopped_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qx
