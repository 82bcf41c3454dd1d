#include "app/Fleet.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>

#include "app/ArchiveRecords.h"
#include "app/CloneCommands.h"
#include "app/CloneMan.h"
#include "app/CsvText.h"
#include "app/Document.h"
#include "app/FileCommands.h"
#include "app/ImageCompare.h"
#include "app/Shell.h"
#include "comm/IdentityBlock.h"
#include "common/JsonText.h"
#include "common/Sha256.h"
#include "common/TextCase.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"

namespace qx {

// One radio's job: its own clone manager on its own port, and the document
// that personalises its copy of the template.
struct FleetJob {
    FleetJob(int i, cmcGTex& texts, Shell& shell) : index(i), clone(texts, shell) {}
    int index;
    indCloneMan clone;
    std::unique_ptr<Document> doc;
    std::vector<std::uint8_t> identity;
    cmcEeprom written;
    CloneRangeList ranges;
    std::chrono::steady_clock::time_point started;
    std::int64_t total = 0;
    bool writeDone = false;
    // The version the radio holds as far as the archive knows, and the lock
    // on it while it is written.
    std::string newestVersion;
    RadioLock lock;
};

namespace {

std::string localTimeNow() {
    char text[40];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

void ignoreResult(CloneResult&) {}

// The first byte the radio holds other than was written, as a report says
// it; empty when every written byte up to `usedEnd` came back.
std::string firstMismatch(const FleetJob& job, const cmcEeprom& readBack, std::int32_t usedEnd) {
    for (const CloneRange& range : job.ranges) {
        if (range.end < range.start) break;
        for (std::int32_t a = range.start; a <= std::min(range.end, usedEnd); ++a) {
            if (readBack.GetByte(a) == job.written.GetByte(a)) continue;
            char text[160];
            std::snprintf(text, sizeof text,
                          "verify: the radio holds %02X at %04X where %02X was written; "
                          "write it again with the radios that failed",
                          readBack.GetByte(a), unsigned(a), job.written.GetByte(a));
            return text;
        }
    }
    return {};
}

}  // namespace

const char* fleetPhaseName(FleetPhase phase) {
    switch (phase) {
        case FleetPhase::Waiting:
            return "waiting";
        case FleetPhase::Identity:
            return "identity";
        case FleetPhase::Backup:
            return "backup";
        case FleetPhase::Writing:
            return "writing";
        case FleetPhase::Verifying:
            return "verifying";
        case FleetPhase::Done:
            return "done";
    }
    return "";
}

const char* fleetStateName(FleetState state) {
    switch (state) {
        case FleetState::Pending:
            return "pending";
        case FleetState::Written:
            return "written";
        case FleetState::Failed:
            return "failed";
        case FleetState::PartlyWritten:
            return "partly written";
        case FleetState::Skipped:
            return "skipped";
        case FleetState::Untouched:
            return "untouched";
    }
    return "pending";
}

FleetRun::FleetRun(cmcGTex& texts, Shell& shell, Settings& settings, std::string templatePath,
                   FleetTable table, FleetOptions options)
    : texts_(texts),
      shell_(shell),
      settings_(settings),
      template_(std::move(templatePath)),
      table_(std::move(table)),
      options_(std::move(options)) {}

FleetRun::~FleetRun() = default;

bool FleetRun::start(const std::vector<std::string>& ports) {
    if (!jobs_.empty() && !finished()) return false;
    jobs_.clear();
    radios_.clear();
    arrivals_ = 0;
    cancelled_ = false;
    runId_ = newRecordId();
    runRecorded_ = false;
    for (const std::string& port : ports) {
        const int index = int(jobs_.size());
        jobs_.push_back(std::make_unique<FleetJob>(index, texts_, shell_));
        FleetRadio radio;
        radio.port = port;
        radios_.push_back(radio);
    }
    for (auto& job : jobs_) {
        FleetJob& j = *job;
        FleetRadio& radio = radios_[size_t(j.index)];
        j.clone.setQuiet(true);
        j.clone.setPort(radio.port);
        j.clone.setHighSpeed(options_.highSpeed);
        j.clone.setImageSize(place::kImageSize);
        j.started = std::chrono::steady_clock::now();
        radio.start = localTimeNow();
        radio.phase = FleetPhase::Identity;
        const bool started = j.clone.identityRead(
            [](CloneResult& r) { r.error = identityError(r); },
            [this, &j](CloneResult& r) {
                countWire(j);
                if (r.error == kCloneOk) j.identity = r.identity;
                if (r.error != kCloneOk) {
                    radios_[size_t(j.index)].serial = "";
                    end(j, cancelled_ ? FleetState::Untouched : FleetState::Failed, r.error,
                        oneLineMessage(j.clone.errorMessage(r)));
                    return;
                }
                radios_[size_t(j.index)].serial = serialNumberShown(identityBlockOf(r));
                identified(j);
            });
        if (!started) end(j, FleetState::Failed, kCloneErrPort, "the port is busy");
        changed(j);
    }
    return true;
}

void FleetRun::identified(FleetJob& job) {
    FleetRadio& radio = radios_[size_t(job.index)];
    if (cancelled_) return end(job, FleetState::Untouched, kCloneErrCancelled, "cancelled");
    if (!options_.only.empty() && !options_.only.count(radio.serial))
        return end(job, FleetState::Skipped, kFleetSkipped,
                   "not among the failed radios of the earlier report; left as it is");
    const FleetRow* row = table_.rowFor(radio.serial);
    if (!row)
        return end(job, FleetState::Skipped, kFleetSkipped,
                   "no row for serial " + radio.serial + " in the table; not written");
    radio.row = row->line;
    if (row->key == kAnyRadio) {
        auto earlier = options_.only.find(radio.serial);
        radio.counter =
            earlier != options_.only.end() && earlier->second > 0 ? earlier->second : ++arrivals_;
    } else {
        radio.counter = int(row - table_.rows.data()) + 1;
    }

    // The radio's own copy of the template, opened as File Open opens it.
    job.doc = std::make_unique<Document>(texts_, shell_, settings_);
    if (const FileOutcome opened = job.doc->open(template_, Tell::Nobody); !opened)
        return end(job, FleetState::Failed, kFleetRowRefused,
                   template_ + ": the template could not be opened (file result " +
                       std::to_string(opened.code) + "); not written");
    std::vector<FleetProblem> problems;
    if (!personaliseImage(*job.doc, table_, *row, radio.counter, problems)) {
        std::string text;
        for (const FleetProblem& p : problems)
            text += (text.empty() ? "" : "; ") + p.text(table_);
        return end(job, FleetState::Failed, kFleetRowRefused, text + "; not written");
    }
    const ModelKind kind = job.doc->kind();
    radio.variant = kindShortName(kind);
    if (const char* refusal = writeDataRefusal(texts_, *job.doc))
        return end(job, FleetState::Failed, kFleetRowRefused,
                   oneLineMessage(texts_.message(refusal)) + " (row of line " +
                       std::to_string(row->line) + "); not written");
    // The gate of every write: kind of set, then the image as it goes out.
    if (!kindFitsRadio(job.identity, kind))
        return end(job, FleetState::Failed, kCloneErrModel,
                   oneLineMessage(texts_.message("GI_Mess_CloneErr2781_Head")));
    if (prepareWriteImage(job.doc->image(), job.doc->initialImage(), kind, job.identity, false,
                          job.written, job.ranges) != kCloneOk)
        return end(job, FleetState::Failed, kCloneErrAddress,
                   oneLineMessage(texts_.message("GI_Mess_CloneWrite_Overflow")));
    const CloneRange& range = job.ranges.front();
    radio.sha256 = sha256Hex(std::span<const std::uint8_t>(job.written.bytes() + range.start,
                                                           size_t(range.end - range.start + 1)));
    if (options_.backup) return backupRead(job);
    // Without a backup, a read of this radio kept earlier tells its variant.
    if (const auto kept = keptVariantOf(radio.serial);
        kept && kindFitsRadio(job.identity, kept->kind))
        if (!sameVariant(job, kept->kind, "its read kept in " + kept->path)) return;
    write(job);
}

bool FleetRun::sameVariant(FleetJob& job, ModelKind held, const std::string& source) {
    FleetRadio& radio = radios_[size_t(job.index)];
    const ModelKind kind = job.doc->kind();
    radio.variant = kindShortName(held);
    if (held == kind) return true;
    end(job, FleetState::Failed, kFleetOtherVariant,
        "the radio holds a " + std::string(kindShortName(held)) + " image (" + source +
            "), the template a " + kindShortName(kind) + " one; not written");
    return false;
}

void FleetRun::backupRead(FleetJob& job) {
    FleetRadio& radio = radios_[size_t(job.index)];
    radio.phase = FleetPhase::Backup;
    const std::int32_t readEnd = std::min(identityReadEnd(job.identity), place::kEepromSize - 1);
    const CloneRangeList ranges = {{0x0000, readEnd}};
    job.total = cloneRangeTotal(ranges);
    const bool started =
        job.clone.cloneRead(ranges, ignoreResult, [this, &job, readEnd](CloneResult& r) {
            countWire(job);
            FleetRadio& radio = radios_[size_t(job.index)];
            if (r.error != kCloneOk)
                return end(
                    job, cancelled_ ? FleetState::Untouched : FleetState::Failed, r.error,
                    "backup read: " + oneLineMessage(job.clone.errorMessage(r)) + "; not written");
            cmcEeprom memory;
            receivedMemory(r.image, readEnd, memory);
            // Named by the radio's own variant, as a single read names it.
            const ModelKind held = variantOfRead(memory);
            const std::string path = readBackupPath(held, radio.serial);
            int systemError = 0;
            if (saveCloneFile(path, memory, &systemError) != kFileOk)
                return end(job, FleetState::Failed, kFleetBackupFailed,
                           "the backup could not be written to " + path + ": " +
                               std::strerror(systemError ? systemError : EIO) + "; not written");
            radio.backup = path;
            archiveVersion(job, VersionKind::Backup, memory, kCloneOk, {});
            if (!sameVariant(job, held, "its backup " + path)) return;
            radio.changes = settingsChangedFrom(path, *job.doc);
            if (cancelled_) return end(job, FleetState::Untouched, kCloneErrCancelled, "cancelled");
            write(job);
        });
    if (!started) end(job, FleetState::Failed, kCloneErrPort, "the port is busy");
    changed(job);
}

void FleetRun::write(FleetJob& job) {
    FleetRadio& radio = radios_[size_t(job.index)];
    if (Recorder* archive = options_.archive) {
        Archived<RadioLock> lock = lockForWrite(*archive, radio.serial);
        if (!lock)
            return end(job, FleetState::Failed, kCloneHeld,
                       oneLineMessage(heldMessage(radio.serial, lock.status)));
        job.lock = std::move(lock.value);
        if (job.newestVersion.empty()) job.newestVersion = newestVersionOf(*archive, radio.serial);
    }
    radio.phase = FleetPhase::Writing;
    job.total = cloneRangeTotal(job.ranges);
    job.clone.setImageSize(job.written.size());
    const bool started =
        job.clone.cloneWrite(job.written, job.ranges, [this, &job](CloneResult& r) {
            countWire(job);
            archiveVersion(
                job, VersionKind::Written, job.written, r.error,
                r.error == kCloneOk ? std::string() : oneLineMessage(job.clone.errorMessage(r)));
            if (r.error == kCloneOk) {
                job.writeDone = true;
                if (options_.verify && !cancelled_) return verify(job);
                return end(job, FleetState::Written, kCloneOk,
                           cancelled_ && options_.verify ? "written; not verified (cancelled)"
                                                         : "written");
            }
            const std::int32_t taken = job.clone.driver().dataCount();
            const std::string head = oneLineMessage(job.clone.errorMessage(r));
            if (taken == 0)
                return end(
                    job, r.error == kCloneErrCancelled ? FleetState::Untouched : FleetState::Failed,
                    r.error, head);
            const std::string& backup = radios_[size_t(job.index)].backup;
            end(job, FleetState::PartlyWritten, r.error,
                head +
                    " The radio is partly written and must be written again with the radios that "
                    "failed" +
                    (backup.empty() ? std::string(".")
                                    : "; its memory before the write is kept in " + backup + "."));
        });
    if (!started) end(job, FleetState::Failed, kCloneErrPort, "the port is busy");
    changed(job);
}

void FleetRun::verify(FleetJob& job) {
    FleetRadio& radio = radios_[size_t(job.index)];
    radio.phase = FleetPhase::Verifying;
    // A radio reads out from its start through its used memory, which is
    // now what was written; what the write sent beyond it is padding.
    const std::int32_t usedEnd = std::min(packedEnd(job.written) | 0x000F, place::kEepromSize - 1);
    const CloneRangeList ranges = {{0x0000, usedEnd}};
    job.total = cloneRangeTotal(ranges);
    const bool started =
        job.clone.cloneRead(ranges, ignoreResult, [this, &job, usedEnd](CloneResult& r) {
            countWire(job);
            if (r.error != kCloneOk)
                return end(
                    job,
                    r.error == kCloneErrCancelled ? FleetState::Written : FleetState::PartlyWritten,
                    r.error,
                    "written, but the read back failed: " +
                        oneLineMessage(job.clone.errorMessage(r)));
            // What the radio holds now is kept whether it matches or not.
            const std::string mismatch = firstMismatch(job, r.image, usedEnd);
            cmcEeprom readBack;
            receivedMemory(r.image, usedEnd, readBack);
            archiveVersion(job, VersionKind::Verified, readBack,
                           mismatch.empty() ? kCloneOk : kCloneErrCheck, mismatch);
            if (!mismatch.empty())
                return end(job, FleetState::PartlyWritten, kCloneErrCheck, mismatch);
            end(job, FleetState::Written, kCloneOk, "written and verified");
        });
    if (!started) end(job, FleetState::PartlyWritten, kCloneErrPort, "the port is busy");
    changed(job);
}

void FleetRun::end(FleetJob& job, FleetState state, int code, const std::string& message) {
    FleetRadio& radio = radios_[size_t(job.index)];
    radio.phase = FleetPhase::Done;
    radio.state = state;
    radio.code = code;
    radio.message = message;
    if (state != FleetState::Written && state != FleetState::PartlyWritten) radio.sha256.clear();
    radio.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started).count();
    radio.done = radio.total = 0;
    // Its copy of the template is of no use any more; the job itself stays,
    // since its clone manager is still on the stack of this completion.
    job.doc.reset();
    job.lock.release();
    if (finished()) archiveRun();
    changed(job);
}

void FleetRun::archiveVersion(FleetJob& job, VersionKind kind, const cmcEeprom& memory, int code,
                              const std::string& message) {
    Recorder* archive = options_.archive;
    if (!archive) return;
    const std::string& serial = radios_[size_t(job.index)].serial;
    Version v = cloneVersion(kind, serial, job.clone.port(), memory, code, message);
    v.fleetRun = runId_;
    if (kind == VersionKind::Written) v.replaces = job.newestVersion;
    const RecordOutcome kept = archive->record(v);
    if (const std::string notice = recordNotice(kept, versionKindName(kind)); !notice.empty())
        shell_.notice(notice);
    if (code == kCloneOk) job.newestVersion = v.id;
}

void FleetRun::archiveRun() {
    if (!options_.archive || runRecorded_) return;
    runRecorded_ = true;
    FleetRunRecord run;
    run.id = runId_;
    run.report = fleetReportJson(radios_);
    stampHere(run);
    const RecordOutcome kept = options_.archive->recordFleetRun(run);
    if (const std::string notice = recordNotice(kept, "fleet run"); !notice.empty())
        shell_.notice(notice);
}

void FleetRun::countWire(FleetJob& job) {
    radios_[size_t(job.index)].wireBytes += job.clone.driver().byteCount();
}

void FleetRun::changed(FleetJob& job) {
    if (onChange) onChange(job.index);
}

void FleetRun::cancel() {
    cancelled_ = true;
    for (auto& job : jobs_)
        job->clone.cancel();
}

bool FleetRun::finished() const {
    for (const FleetRadio& r : radios_)
        if (r.phase != FleetPhase::Done) return false;
    return true;
}

bool FleetRun::allWritten() const {
    for (const FleetRadio& r : radios_)
        if (r.state != FleetState::Written) return false;
    return !radios_.empty();
}

const std::vector<FleetRadio>& FleetRun::radios() {
    for (auto& job : jobs_) {
        FleetRadio& radio = radios_[size_t(job->index)];
        if (radio.phase == FleetPhase::Done) continue;
        radio.total = job->total;
        radio.done = job->clone.busy() ? job->clone.driver().dataCount() : 0;
    }
    return radios_;
}

namespace {

const char* const kReportColumns[] = {"port",  "serial",  "variant", "row",    "counter",
                                      "state", "code",    "message", "backup", "sha256",
                                      "start", "seconds", "changes"};

std::vector<std::string> reportFields(const FleetRadio& r) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
    return {r.port,
            r.serial,
            r.variant,
            r.row ? std::to_string(r.row) : "",
            r.counter ? std::to_string(r.counter) : "",
            fleetStateName(r.state),
            std::to_string(r.code),
            r.message,
            r.backup,
            r.sha256,
            r.start,
            seconds,
            r.changes >= 0 ? std::to_string(r.changes) : ""};
}

}  // namespace

std::string fleetReportCsv(const std::vector<FleetRadio>& radios) {
    std::string out;
    channelcsv::appendFields(out, {std::begin(kReportColumns), std::end(kReportColumns)});
    for (const FleetRadio& r : radios)
        channelcsv::appendFields(out, reportFields(r));
    return out;
}

// One radio an object a line: the report reads, and greps, like the CSV.
std::string fleetReportJson(const std::vector<FleetRadio>& radios) {
    JsonValue report = JsonValue::array();
    for (const FleetRadio& r : radios) {
        const std::vector<std::string> fields = reportFields(r);
        JsonValue line = JsonValue::object();
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const std::string name = kReportColumns[f];
            const bool count = name == "row" || name == "counter" || name == "changes";
            if (name == "seconds")
                line[name] = std::stod(fields[f]);
            else if (name == "code" || (count && !fields[f].empty()))
                line[name] = std::stoll(fields[f]);
            else if (count)
                line[name] = nullptr;
            else
                line[name] = fields[f];
        }
        report.push_back(std::move(line));
    }
    // An empty report is still an array on lines of its own.
    return report.empty() ? "[\n]\n" : jsonText(report, JsonLayout::Rows, JsonChars::Utf8) + "\n";
}

std::string fleetReportFor(const std::string& path, const std::vector<FleetRadio>& radios) {
    const std::string ending = ".json";
    const bool json = path.size() >= ending.size() &&
                      equalsIgnoringCase(path.substr(path.size() - ending.size()), ending);
    return json ? fleetReportJson(radios) : fleetReportCsv(radios);
}

bool failedInReport(const std::string& text, std::map<std::string, int>& failed) {
    auto notWritten = [](const std::string& state) {
        return state == "failed" || state == "partly written" || state == "untouched" ||
               state == "pending";
    };
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '[') {
        const std::optional<JsonValue> report = parseJson(text);
        if (!report || !report->is_array()) return false;
        const auto string = [](const JsonValue& radio, const char* key) {
            const auto it = radio.find(key);
            return it != radio.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        for (const JsonValue& radio : *report) {
            if (!radio.is_object()) continue;
            const std::string serial = string(radio, "serial");
            if (serial.empty() || !notWritten(string(radio, "state"))) continue;
            const auto counter = radio.find("counter");
            failed[serial] =
                counter != radio.end() && counter->is_number_integer() ? counter->get<int>() : 0;
        }
        return true;
    }
    const std::vector<channelcsv::Record> records = channelcsv::splitRecords(text);
    if (records.empty()) return false;
    auto column = [&](const char* name) {
        for (std::size_t i = 0; i < records[0].fields.size(); ++i)
            if (records[0].fields[i] == name) return int(i);
        return -1;
    };
    const int serial = column("serial"), state = column("state"), counter = column("counter");
    if (serial < 0 || state < 0) return false;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& f = records[r].fields;
        if (size_t(std::max(serial, state)) >= f.size()) continue;
        if (!notWritten(f[size_t(state)]) || f[size_t(serial)].empty()) continue;
        failed[f[size_t(serial)]] =
            counter >= 0 && size_t(counter) < f.size() ? std::atoi(f[size_t(counter)].c_str()) : 0;
    }
    return true;
}

FleetReach fleetReach(const FleetTable& table, const FleetOptions& options, std::size_t ports) {
    bool anyRadio = false;
    for (const FleetRow& row : table.rows)
        anyRadio = anyRadio || row.key == kAnyRadio;
    std::size_t named = 0;
    if (!options.only.empty()) {
        // A re-run writes the radios of the earlier report that have a row.
        for (const auto& [serial, counter] : options.only)
            named += table.rowFor(serial) != nullptr;
    } else {
        named = anyRadio ? ports : table.rows.size();
    }
    FleetReach reach;
    reach.radios = int(std::min(named, ports));
    reach.every = options.only.empty() && anyRadio;
    return reach;
}

std::string fleetWriteQuestion(const std::string& what, const FleetTable& table,
                               const FleetOptions& options, std::size_t ports) {
    const FleetReach reach = fleetReach(table, options, ports);
    auto counted = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const std::string radios = counted(std::size_t(reach.radios), "radio", "radios");
    const std::string onPorts = counted(ports, "port", "ports");
    if (reach.every)
        return "Write " + what + " into " + radios + ", one on each of the " + onPorts +
               "? Their memory is overwritten.";
    const bool one = reach.radios == 1;
    std::string which;
    if (!options.only.empty()) {
        std::string serials;
        int listed = 0;
        for (const auto& [serial, counter] : options.only)
            if (table.rowFor(serial)) serials += (listed++ ? ", " : "") + serial;
        which = std::string(one ? "the one" : "those") + " not written last time (" +
                (listed == 1 ? "serial " : "serials ") + serials + ")";
    } else {
        which = std::string(one ? "the one" : "those") + " the table names by serial number";
    }
    return "Write " + what + " into at most " + radios + ": " + which + ", on whichever of the " +
           onPorts + (one ? " it is" : " they are") + "? " + (one ? "Its" : "Their") +
           " memory is overwritten; any other radio is left as it is.";
}

FleetConfirmation confirmFleetWrite(Shell& shell, cmcGTex& texts, const std::string& what,
                                    const FleetTable& table, const FleetOptions& options,
                                    std::size_t ports) {
    const std::string title = texts.text("GI_Sys_AppTitle");
    if (fleetReach(table, options, ports).radios == 0) {
        shell.messageBox(title,
                         "None of the radios not written has a row in the table: nothing would "
                         "be written.",
                         MsgIcon::Error, MsgButtons::Ok);
        return FleetConfirmation::NothingToWrite;
    }
    return shell.messageBox(title, fleetWriteQuestion(what, table, options, ports),
                            MsgIcon::Warning, MsgButtons::OkCancel) == MsgAnswer::Ok
               ? FleetConfirmation::Confirmed
               : FleetConfirmation::Declined;
}

}  // namespace qx
