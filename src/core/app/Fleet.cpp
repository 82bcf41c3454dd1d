/*
 * Writes one template, personalised per radio from a table row, into many radios on several ports
 * at once. FleetRun makes one FleetRadioJob per port and decides, for each radio once identified,
 * whether to write it and with which row and counter. Each job steps through an identity read,
 * that decision, an optional backup read, an archive write hold, the write and an optional verify,
 * always closing in end(), which fixes its state for the report. Jobs report through their
 * onChange and onSettled callbacks, and the run archives its report once every job has finished.
 * The rest formats reports as CSV or JSON, reads the failed radios back from an earlier report for
 * a re-run, and words the confirmation question.
 */
#include "app/Fleet.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <span>

#include "app/ArchiveRecords.h"
#include "app/CloneCommands.h"
#include "app/CloneMan.h"
#include "app/CsvText.h"
#include "app/Document.h"
#include "app/FailureAdvice.h"
#include "app/FileCommands.h"
#include "app/ImageCompare.h"
#include "app/Shell.h"
#include "comm/IdentityBlock.h"
#include "common/EnumNames.h"
#include "common/JsonText.h"
#include "common/Sha256.h"
#include "common/TextCase.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"

namespace qx {

namespace {

// Local time with its numeric UTC offset, in year-month-day T hour:minute:second order; 40
// characters leave room for it.
std::string localTimeNow() {
    char text[40];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

// A progress callback that does nothing; the clone reads here act only on their completion.
void ignoreResult(CloneResult&) {}

// The first byte the radio holds other than was written, as a report says
// it; empty when every written byte up to `usedEnd` came back.
std::string firstMismatch(const CloneRangeList& ranges, const cmcEeprom& written,
                          const cmcEeprom& readBack, std::int32_t usedEnd) {
    // Ranges are walked in order, and a range whose end is below its start ends the scan. Within a
    // range, only addresses up to usedEnd are compared; for example, a range from 0x0000 to 0x1FFF
    // with usedEnd 0x0FFF checks 0x0000 through 0x0FFF.
    for (const CloneRange& range : ranges) {
        if (range.end < range.start) break;
        for (std::int32_t a = range.start; a <= std::min(range.end, usedEnd); ++a) {
            if (readBack.GetByte(a) == written.GetByte(a)) continue;
            char text[160];
            std::snprintf(text, sizeof text,
                          "verify: the radio holds %02X at %04X where %02X was written; "
                          "write it again with the radios that failed",
                          readBack.GetByte(a), unsigned(a), written.GetByte(a));
            return text;
        }
    }
    return {};
}

}  // namespace

namespace {

// The build fails unless namesEveryValue accepts each table, so a new enum value needs a name
// here.
constexpr EnumName<FleetPhase> kFleetPhaseNames[] = {
    {FleetPhase::Waiting, "waiting"},     {FleetPhase::Identity, "identity"},
    {FleetPhase::Backup, "backup"},       {FleetPhase::Writing, "writing"},
    {FleetPhase::Verifying, "verifying"}, {FleetPhase::Done, "done"},
};
static_assert(namesEveryValue(kFleetPhaseNames));

// These are the strings a report's state column carries and that failedInReport matches when it
// picks radios for a re-run; renaming one changes which radios a re-run takes.
constexpr EnumName<FleetState> kFleetStateNames[] = {
    {FleetState::Pending, "pending"}, {FleetState::Written, "written"},
    {FleetState::Failed, "failed"},   {FleetState::PartlyWritten, "partly written"},
    {FleetState::Skipped, "skipped"}, {FleetState::Untouched, "untouched"},
};
static_assert(namesEveryValue(kFleetStateNames));

}  // namespace

const char* fleetPhaseName(FleetPhase phase) {
    return nameOf(kFleetPhaseNames, phase);
}

const char* fleetStateName(FleetState state) {
    return nameOf(kFleetStateNames, state);
}

// The job's clone manager on its port, and the document that personalises
// its copy of the template.
struct FleetRadioJob::Clone {
    // Per-job state that lives through the asynchronous steps: the callbacks of start, backupRead,
    // write, send and verify all reach it through c_.
    Clone(cmcGTex& texts, Shell& shell) : clone(texts, shell) {}
    indCloneMan clone;
    std::unique_ptr<Document> doc;
    // The raw identity block from the identity read; the kind checks, the backup's read end and
    // prepareWriteImage all take it.
    std::vector<std::uint8_t> identity;
    // The image exactly as it goes out, filled by prepareWriteImage together with ranges; verify
    // compares the read back against it.
    cmcEeprom written;
    CloneRangeList ranges;
    // Set in start(); end() measures the job's seconds from it.
    std::chrono::steady_clock::time_point started;
    // The byte total of the current transfer, which radio() hands out as progress.
    std::int64_t total = 0;
    // The version the radio holds as far as the archive knows, and the lock
    // on it while it is written.
    std::string newestVersion;
    ArchiveCall hold;
    RadioLock lock;
};

FleetRadioJob::FleetRadioJob(cmcGTex& texts, Shell& shell, Settings& settings,
                             const FleetOptions& options, std::string runId, std::string port,
                             Decide decide)
    : texts_(texts),
      shell_(shell),
      settings_(settings),
      options_(options),
      runId_(std::move(runId)),
      decide_(std::move(decide)),
      c_(std::make_unique<Clone>(texts, shell)) {
    radio_.port = std::move(port);
}

FleetRadioJob::~FleetRadioJob() = default;

// Sets the clone manager up for this port, then reads the radio's identity; the completion
// callback ends the job on error or goes on to identified().
void FleetRadioJob::start() {
    Clone& j = *c_;
    j.clone.setQuiet(true);
    j.clone.setPort(radio_.port);
    j.clone.setHighSpeed(options_.highSpeed);
    j.clone.setImageSize(place::kImageSize);
    j.started = std::chrono::steady_clock::now();
    radio_.start = localTimeNow();
    radio_.phase = FleetPhase::Identity;
    // The first callback sets r.error from identityError(r). The second ends the job on any error,
    // as Untouched when cancelled and Failed otherwise; if there is no error, it keeps the
    // identity bytes and the serial shown.
    const bool started = j.clone.identityRead(
        [](CloneResult& r) { r.error = identityError(r); },
        [this](CloneResult& r) {
            countWire();
            if (r.error != kCloneOk) {
                // A failed radio carries no serial into the report, and write() skips the archive
                // for an empty serial.
                radio_.serial = "";
                return end(cancelled_ ? FleetState::Untouched : FleetState::Failed, r.error,
                           oneLineMessage(c_->clone.errorMessage(r)));
            }
            c_->identity = r.identity;
            radio_.serial = serialNumberShown(identityBlockOf(r));
            identified();
        });
    // When identityRead does not start, no callback will come, so the job must end here or it
    // would never finish.
    if (!started) end(FleetState::Failed, kCloneErrPort, "the port is busy");
    changed();
}

// Cancellation before the decision leaves the radio untouched. decide_ answers through a callback,
// so carryOut may run later than this call.
void FleetRadioJob::identified() {
    if (cancelled_) return end(FleetState::Untouched, kCloneErrCancelled, "cancelled");
    decide_(radio_, [this](FleetDecision decision) { carryOut(std::move(decision)); });
}

void FleetRadioJob::carryOut(FleetDecision decision) {
    Clone& job = *c_;
    // A decision that arrives after the job has already ended is dropped, so end() is not reached
    // twice.
    if (finished()) return;
    // Stopped while the work was being decided: nothing was written.
    if (cancelled_) return end(FleetState::Untouched, kCloneErrCancelled, "cancelled");
    // With no work, the decision alone says how the radio ends, for example when it is skipped or
    // has no row.
    if (!decision.work) return end(decision.state, decision.code, decision.message);
    const FleetWork& work = *decision.work;
    const FleetTable& table = *work.table;
    const FleetRow& row = table.rows[work.row];
    // A nonzero work.line takes precedence over the row's own line for the report.
    radio_.row = work.line ? work.line : row.line;
    radio_.counter = work.counter;

    // The radio's own copy of the template, opened as File Open opens it.
    job.doc = std::make_unique<Document>(texts_, shell_, settings_);
    // An in-memory template is used before the path. The path is opened with Tell::Nobody, so no
    // warning box stops an unattended run; the file result code goes into the radio's message
    // instead.
    if (!work.templateMemory.empty()) {
        job.doc->openMemory(work.templateMemory, work.templateName);
    } else if (const FileOutcome opened = job.doc->open(work.templatePath, Tell::Nobody); !opened) {
        return end(
            FleetState::Failed, kFleetRowRefused,
            joinedMessage(work.templatePath + ": the template could not be opened (file result " +
                              std::to_string(opened.code) + ")",
                          "not written"));
    }
    std::vector<FleetProblem> problems;
    // Every problem personalisation reports is joined into one message ending in "not written".
    if (!personaliseImage(*job.doc, table, row, radio_.counter, problems)) {
        std::string text;
        for (const FleetProblem& p : problems)
            text = joinedMessage(text, p.text(table));
        return end(FleetState::Failed, kFleetRowRefused, joinedMessage(text, "not written"));
    }
    const ModelKind kind = job.doc->kind();
    radio_.variant = kindShortName(kind);
    // writeDataRefusal returns a text key when the document must not be written, and null
    // otherwise.
    if (const char* refusal = writeDataRefusal(texts_, *job.doc))
        return end(FleetState::Failed, kFleetRowRefused,
                   joinedMessage("the row of line " + std::to_string(row.line) + ": " +
                                     oneLineMessage(texts_.message(refusal)),
                                 "not written"));
    // The gate of every write: kind of set, then the image as it goes out.
    if (!kindFitsRadio(job.identity, kind))
        return end(FleetState::Failed, kCloneErrModel,
                   oneLineMessage(texts_.message("GI_Mess_CloneErr2781_Head")));
    // Fills job.written and job.ranges; a failure here is reported as an image that does not fit.
    if (prepareWriteImage(job.doc->image(), job.doc->initialImage(), kind, job.identity, false,
                          job.written, job.ranges) != kCloneOk)
        return end(FleetState::Failed, kCloneErrAddress,
                   oneLineMessage(texts_.message("GI_Mess_CloneWrite_Overflow")));
    // The hash covers the first range only, both ends included: a range from 0x0000 to 0x0FFF
    // hashes 4096 bytes. end() clears it unless the radio ends Written or PartlyWritten.
    const CloneRange& range = job.ranges.front();
    radio_.sha256 = sha256Hex(std::span<const std::uint8_t>(job.written.bytes() + range.start,
                                                            size_t(range.end - range.start + 1)));
    // With a backup, the variant check and write() happen in the backup read's completion instead.
    if (options_.backup) return backupRead();
    // Without a backup, a read of this radio kept earlier tells its variant.
    if (const auto kept = keptVariantOf(radio_.serial);
        kept && kindFitsRadio(job.identity, kept->kind))
        if (!sameVariant(kept->kind, "its read kept in " + kept->path)) return;
    // This is also reached when no kept read exists or its kind does not fit the radio; the
    // variant check is then skipped.
    write();
}

// The report shows the variant the radio holds, even on a mismatch. On false, the job has already
// ended and the caller must return.
bool FleetRadioJob::sameVariant(ModelKind held, const std::string& source) {
    const ModelKind kind = c_->doc->kind();
    radio_.variant = kindShortName(held);
    if (held == kind) return true;
    end(FleetState::Failed, kFleetOtherVariant,
        joinedMessage("the radio holds a " + std::string(kindShortName(held)) + " image (" +
                          source + "), the template a " + kindShortName(kind) + " one",
                      "not written"));
    return false;
}

// Reads the radio's memory from address 0 before anything is written, saves it as a clone file,
// archives it, and only then goes on to write().
void FleetRadioJob::backupRead() {
    Clone& job = *c_;
    radio_.phase = FleetPhase::Backup;
    // The identity's read end is clamped to the last EEPROM address.
    const std::int32_t readEnd = std::min(identityReadEnd(job.identity), place::kEepromSize - 1);
    const CloneRangeList ranges = {{0x0000, readEnd}};
    job.total = cloneRangeTotal(ranges);
    const bool started = job.clone.cloneRead(ranges, ignoreResult, [this, readEnd](CloneResult& r) {
        countWire();
        if (r.error != kCloneOk)
            return end(cancelled_ ? FleetState::Untouched : FleetState::Failed, r.error,
                       joinedMessage("backup read: " + oneLineMessage(c_->clone.errorMessage(r)),
                                     "not written"));
        cmcEeprom memory;
        receivedMemory(r.image, readEnd, memory);
        // Named by the radio's own variant, as a single read names it.
        const ModelKind held = variantOfRead(memory);
        const std::string path = readBackupPath(held, radio_.serial);
        int systemError = 0;
        // When saveCloneFile reports no errno, EIO stands in, so the message always gives a
        // reason.
        if (saveCloneFile(path, memory, &systemError) != kFileOk)
            return end(FleetState::Failed, kFleetBackupFailed,
                       joinedMessage("the backup could not be written to " + path + ": " +
                                         std::strerror(systemError ? systemError : EIO),
                                     "not written"));
        radio_.backup = path;
        // A backup is recorded without a callback, so it never holds the job's settled state back.
        archiveVersion(VersionKind::Backup, memory, kCloneOk, {});
        if (!sameVariant(held, "its backup " + path)) return;
        // Counts how the template differs from the backup file just saved.
        radio_.changes = settingsChangedFrom(path, *c_->doc);
        // This is the last point at which cancelling leaves the radio as it was.
        if (cancelled_) return end(FleetState::Untouched, kCloneErrCancelled, "cancelled");
        write();
    });
    if (!started) end(FleetState::Failed, kCloneErrPort, "the port is busy");
    changed();
}

// Without an archive or a known serial there is nothing to lock, and the write starts at once.
// Otherwise the archive's hold is awaited asynchronously.
void FleetRadioJob::write() {
    Recorder* archive = options_.archive;
    if (!archive || radio_.serial.empty()) return send();
    // The radio waits idle on its line meanwhile; the others go on.
    c_->hold = archive->holdForWrite(radio_.serial, [this](Archived<WriteHold> hold) {
        if (hold.status.failure == ArchiveFailure::Held)
            return end(FleetState::Failed, kCloneHeld,
                       oneLineMessage(heldMessage(radio_.serial, hold.status)));
        // An archive out of reach holds nothing up: the write goes on
        // without a lock, as an offline bench's does.
        c_->lock = std::move(hold.value.lock);
        // A version the backup already recorded is kept; only when there is none is the archive's
        // newest taken.
        if (c_->newestVersion.empty()) c_->newestVersion = hold.value.newestVersion;
        if (cancelled_) return end(FleetState::Untouched, kCloneErrCancelled, "cancelled");
        send();
    });
}

// Sends job.written over job.ranges. The completion archives the attempt and then verifies or ends
// the job, telling a write that never reached the radio from one that stopped partway.
void FleetRadioJob::send() {
    Clone& job = *c_;
    radio_.phase = FleetPhase::Writing;
    // Set before the first byte goes out, so stop() from here on lets the write finish instead of
    // cancelling it.
    writing_ = true;
    job.total = cloneRangeTotal(job.ranges);
    // start() set the full image size for the identity read; the write uses the size of the
    // prepared image.
    job.clone.setImageSize(job.written.size());
    const bool started = job.clone.cloneWrite(job.written, job.ranges, [this](CloneResult& r) {
        Clone& job = *c_;
        countWire();
        // Every write attempt is archived, failed ones with their message, and a successful one
        // replaces the newest version known.
        archiveVersion(
            VersionKind::Written, job.written, r.error,
            r.error == kCloneOk ? std::string() : oneLineMessage(job.clone.errorMessage(r)));
        if (r.error == kCloneOk) {
            // A write cancelled after it completed still ends Written, with a note that it was not
            // verified.
            if (options_.verify && !cancelled_) return verify();
            return end(
                FleetState::Written, kCloneOk,
                cancelled_ && options_.verify ? "written; not verified (cancelled)" : "written");
        }
        // The driver's data count tells whether any data reached the radio: none means the radio
        // is as it was, and any means it is partly written.
        const std::int32_t taken = job.clone.driver().dataCount();
        const std::string head = oneLineMessage(job.clone.errorMessage(r));
        if (taken == 0)
            return end(r.error == kCloneErrCancelled ? FleetState::Untouched : FleetState::Failed,
                       r.error, head);
        end(FleetState::PartlyWritten, r.error,
            joinedMessage(head,
                          "the radio is partly written and must be written again with the radios "
                          "that failed" +
                              (radio_.backup.empty() ? std::string(".")
                                                     : "; its memory before the write is kept in " +
                                                           radio_.backup + ".")));
    });
    if (!started) end(FleetState::Failed, kCloneErrPort, "the port is busy");
    changed();
}

// Reads back from address 0 to the used end of the written image and compares it with what was
// sent. The read back is archived whether it matches or not.
void FleetRadioJob::verify() {
    Clone& job = *c_;
    radio_.phase = FleetPhase::Verifying;
    // A radio reads out from its start through its used memory, which is
    // now what was written; what the write sent beyond it is padding.
    const std::int32_t used = usedEnd(job.written);
    const CloneRangeList ranges = {{0x0000, used}};
    job.total = cloneRangeTotal(ranges);
    const bool started = job.clone.cloneRead(ranges, ignoreResult, [this, used](CloneResult& r) {
        Clone& job = *c_;
        countWire();
        if (r.error != kCloneOk)
            return end(
                r.error == kCloneErrCancelled ? FleetState::Written : FleetState::PartlyWritten,
                r.error,
                "written, but the read back failed: " + oneLineMessage(job.clone.errorMessage(r)));
        // What the radio holds now is kept whether it matches or not.
        const std::string mismatch = firstMismatch(job.ranges, job.written, r.image, used);
        cmcEeprom readBack;
        receivedMemory(r.image, used, readBack);
        archiveVersion(VersionKind::Verified, readBack,
                       mismatch.empty() ? kCloneOk : kCloneErrCheck, mismatch);
        if (!mismatch.empty()) return end(FleetState::PartlyWritten, kCloneErrCheck, mismatch);
        verified_ = true;
        end(FleetState::Written, kCloneOk, "written and verified");
    });
    // The write has already gone through, so a verify that cannot start leaves the radio
    // PartlyWritten, not Failed.
    if (!started) end(FleetState::PartlyWritten, kCloneErrPort, "the port is busy");
    changed();
}

// The single exit of every job. It fixes the state, code and message, stops the elapsed time,
// zeroes the progress counts, and lets go of the template copy, the pending archive hold and any
// lock. It then notifies onChange and, where settled, onSettled.
void FleetRadioJob::end(FleetState state, int code, const std::string& message) {
    radio_.phase = FleetPhase::Done;
    radio_.state = state;
    radio_.code = code;
    radio_.message = message;
    // Only a radio that received data keeps the hash of what was sent.
    if (state != FleetState::Written && state != FleetState::PartlyWritten) radio_.sha256.clear();
    radio_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - c_->started).count();
    radio_.done = radio_.total = 0;
    // Its copy of the template is of no use any more; the clone manager
    // stays, since this may be its completion.
    c_->doc.reset();
    c_->hold.cancel();
    c_->lock.release();
    changed();
    tellSettled();
}

// Records a version of the radio's memory in the archive, when there is one. A Written version
// names the version it replaces. Only a successful step becomes the newest version, so a failed
// write is never what the next one replaces.
void FleetRadioJob::archiveVersion(VersionKind kind, const cmcEeprom& memory, int code,
                                   const std::string& message) {
    Recorder* archive = options_.archive;
    if (!archive) return;
    Version v = cloneVersion(kind, radio_.serial, c_->clone.port(), memory, code, message);
    v.fleetRun = runId_;
    if (kind == VersionKind::Written) v.replaces = c_->newestVersion;
    if (kind == VersionKind::Backup) {
        archive->record(v);
    } else {
        // The write, then its verification: the last is what the radio's
        // line names.
        recordPending_ = true;
        // Write and verify records are followed up: recordPending_ stays true until recorded()
        // runs, and lastRecord_ holds the latest call.
        lastRecord_ = archive->record(v, [this](const RecordOutcome& o) { recorded(o); });
    }
    if (code == kCloneOk) c_->newestVersion = v.id;
}

// Keeps the archive's record number and a note for the radio's line. Spooled and Refused both mean
// the record waits in the spool, Lost means it is not kept, and any other outcome gives no note.
void FleetRadioJob::recorded(const RecordOutcome& outcome) {
    recordPending_ = false;
    recordNumber_ = outcome.number;
    using Kept = RecordOutcome::Kept;
    recordNote_ = outcome.kept == Kept::Spooled || outcome.kept == Kept::Refused
                      ? "kept in the spool until the archive takes it"
                  : outcome.kept == Kept::Lost ? "not kept in the archive"
                                               : "";
    // Both end() and this call try tellSettled, so whichever comes last fires onSettled.
    tellSettled();
}

void FleetRadioJob::tellSettled() {
    // settledTold_ makes onSettled fire at most once per job.
    if (settledTold_ || !settled()) return;
    settledTold_ = true;
    if (onSettled) onSettled();
}

// The status line's account of the radio. Any state other than Written, including Untouched and
// Skipped, is reported as a Write with the radio's message as its failure.
RadioDeed FleetRadioJob::deed() const {
    RadioDeed d;
    d.serial = radio_.serial;
    d.variant = radio_.variant;
    d.port = radio_.port;
    d.archiveVersion = recordNumber_;
    d.archiveNote = recordNote_;
    if (radio_.state == FleetState::Written) {
        d.what = verified_ ? "Wrote and verified" : "Wrote";
    } else {
        d.what = "Write";
        d.failure = radio_.message;
    }
    return d;
}

void FleetRadioJob::countWire() {
    // Called after each transfer completes, so wireBytes adds up the identity read, backup, write
    // and verify.
    radio_.wireBytes += c_->clone.driver().byteCount();
}

void FleetRadioJob::changed() {
    if (onChange) onChange();
}

// stop() is the gentle form: before writing_ it cancels, and after it the job runs on to its end.
// cancel() always aborts the clone manager.
void FleetRadioJob::stop() {
    stopping_ = true;
    // Until the first byte goes out, stopping leaves the radio as it was.
    if (!writing_) cancel();
}

void FleetRadioJob::cancel() {
    cancelled_ = true;
    c_->clone.cancel();
}

// Until the job is done, progress is refreshed from the manager. Done counts only while the
// manager is busy, and end() zeroes both counts.
const FleetRadio& FleetRadioJob::radio() {
    if (radio_.phase != FleetPhase::Done) {
        radio_.total = c_->total;
        radio_.done = c_->clone.busy() ? c_->clone.driver().dataCount() : 0;
    }
    return radio_;
}

// The table is kept in a shared pointer to const so each FleetWork can refer to its rows while
// jobs run.
FleetRun::FleetRun(cmcGTex& texts, Shell& shell, Settings& settings, std::string templatePath,
                   FleetTable table, FleetOptions options)
    : texts_(texts),
      shell_(shell),
      settings_(settings),
      template_(std::move(templatePath)),
      table_(std::make_shared<const FleetTable>(std::move(table))),
      options_(std::move(options)) {}

FleetRun::~FleetRun() = default;

// Refuses to start while an earlier run is still going; otherwise it resets and starts one job per
// port. radios_ and jobs_ share indices.
bool FleetRun::start(const std::vector<std::string>& ports) {
    if (!jobs_.empty() && !finished()) return false;
    jobs_.clear();
    radios_.clear();
    arrivals_ = 0;
    runId_ = newRecordId();
    runRecorded_ = false;
    for (const std::string& port : ports) {
        // The jobs all exist before their callbacks are set, and none starts until every callback
        // is in place. This matters because a job whose port is busy ends inside start(), and its
        // onChange fires at once.
        jobs_.push_back(std::make_unique<FleetRadioJob>(
            texts_, shell_, settings_, options_, runId_, port,
            [this](const FleetRadio& radio, FleetRadioJob::Decided decided) {
                // The decision is made synchronously here, so carryOut runs within identified().
                decided(decide(radio));
            }));
        radios_.push_back(jobs_.back()->radio());
    }
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        jobs_[i]->onChange = [this, i] {
            radios_[i] = jobs_[i]->radio();
            // Checked on every change; runRecorded_ makes the run's report go to the archive only
            // once.
            if (finished()) archiveRun();
            if (onChange) onChange(int(i));
        };
        jobs_[i]->onSettled = [this, i] { tellLine(*jobs_[i]); };
    }
    for (auto& job : jobs_)
        job->start();
    return true;
}

// On a re-run (options_.only not empty), radios not named in the earlier report are left alone. A
// radio without a row is skipped. Otherwise the work names the template, the table and the row's
// index.
FleetDecision FleetRun::decide(const FleetRadio& radio) {
    FleetDecision decision;
    if (!options_.only.empty() && !options_.only.count(radio.serial)) {
        decision.message = "not among the failed radios of the earlier report; left as it is";
        return decision;
    }
    const FleetRow* row = table_->rowFor(radio.serial);
    if (!row) {
        decision.message = "no row for serial " + radio.serial + " in the table; not written";
        return decision;
    }
    FleetWork work;
    work.templatePath = template_;
    work.table = table_;
    work.row = std::size_t(row - table_->rows.data());
    // An any-radio row reuses the counter the earlier report gave this serial, when positive.
    // Otherwise it takes the next arrival number, so the third such radio to be decided gets 3. A
    // serial row's counter is its index plus one.
    if (row->key == kAnyRadio) {
        auto earlier = options_.only.find(radio.serial);
        work.counter =
            earlier != options_.only.end() && earlier->second > 0 ? earlier->second : ++arrivals_;
    } else {
        work.counter = int(work.row) + 1;
    }
    decision.work = std::move(work);
    return decision;
}

void FleetRun::archiveRun() {
    // Runs only with an archive and only once per run; the report recorded is the JSON one.
    if (!options_.archive || runRecorded_) return;
    runRecorded_ = true;
    FleetRunRecord run;
    run.id = runId_;
    run.report = fleetReportJson(radios_);
    stampHere(run);
    options_.archive->recordFleetRun(run);
}

void FleetRun::tellLine(const FleetRadioJob& job) {
    const RadioDeed deed = job.deed();
    // A line with a failure gets notice colours, and others the default.
    shell_.messages.add(radioLine(deed),
                        deed.failure.empty() ? StatusColours{} : StatusColours::notice());
}

void FleetRun::stop() {
    for (auto& job : jobs_)
        job->stop();
}

void FleetRun::cancel() {
    for (auto& job : jobs_)
        job->cancel();
}

bool FleetRun::finished() const {
    for (const auto& job : jobs_)
        if (!job->finished()) return false;
    return true;
}

bool FleetRun::allWritten() const {
    for (const FleetRadio& r : radios_)
        if (r.state != FleetState::Written) return false;
    // An empty run counts as not all written.
    return !radios_.empty();
}

const std::vector<FleetRadio>& FleetRun::radios() {
    for (std::size_t i = 0; i < jobs_.size(); ++i)
        radios_[i] = jobs_[i]->radio();
    return radios_;
}

namespace {

// The order must match reportFields: fleetReportJson names each field by its position in this
// list.
const char* const kReportColumns[] = {"port",  "serial",  "variant", "row",    "counter",
                                      "state", "code",    "message", "backup", "sha256",
                                      "start", "seconds", "changes"};

// One radio's report fields as text. Row and counter are empty when 0, changes is empty when
// negative, and seconds has one decimal, so 12.34 becomes "12.3".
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
    // Seconds becomes a number and code an integer. Row, counter and changes become integers, or
    // null when their text is empty. All other fields stay strings.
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

// The ending is compared regardless of case, so "run.JSON" gives JSON; any other path gives CSV.
std::string fleetReportFor(const std::string& path, const std::vector<FleetRadio>& radios) {
    const std::string ending = ".json";
    const bool json = path.size() >= ending.size() &&
                      equalsIgnoringCase(path.substr(path.size() - ending.size()), ending);
    return json ? fleetReportJson(radios) : fleetReportCsv(radios);
}

namespace {

// The line each element of the JSON array `text` starts on, from 1: a
// report's radio named where an editor finds it.
std::vector<int> elementLines(const std::string& text) {
    std::vector<int> lines;
    int line = 1, depth = 0;
    bool quoted = false, escaped = false, awaiting = false;
    for (const char c : text) {
        if (c == '\n') ++line;
        if (quoted) {
            // A string ends only at a quote not escaped; escaped flips back after a backslash
            // pair, so "\\" does not escape the quote after it.
            quoted = c != '"' || escaped;
            escaped = !escaped && c == '\\';
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (depth == 1 && awaiting && c != ']') {
            lines.push_back(line);
            awaiting = false;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            awaiting = depth++ == 0;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            awaiting = true;
        }
    }
    return lines;
}

// Why a report's counter is no running count a radio can have had.
std::string counterRefusal(int line, const std::string& serial, const std::string& counter) {
    // Names the report's line, the serial and the counter as written, with INT_MAX as the limit.
    return "line " + std::to_string(line) + ": the counter " + counter + " of serial " + serial +
           " is no running count (a whole number up to " +
           std::to_string(std::numeric_limits<int>::max()) + ")";
}

}  // namespace

// Accepts a JSON report (text starting with '[') or a CSV one. It maps each radio not written that
// has a serial to its counter, taking 0 when there is none. Results gather in read and merge into
// failed only once the whole report is accepted, so a refused report changes nothing. A later
// duplicate serial wins, and entries already in failed are overwritten.
bool failedInReport(const std::string& text, std::map<std::string, int>& failed,
                    std::string* problem) {
    // These match the state names above; written and skipped radios are not written again.
    auto notWritten = [](const std::string& state) {
        return state == "failed" || state == "partly written" || state == "untouched" ||
               state == "pending";
    };
    // Nothing of a report refused is taken.
    std::map<std::string, int> read;
    auto refuse = [&](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '[') {
        const std::optional<JsonValue> report = parseJson(text);
        if (!report || !report->is_array()) return refuse("it is no fleet report");
        const std::vector<int> lines = elementLines(text);
        const auto string = [](const JsonValue& radio, const char* key) {
            const auto it = radio.find(key);
            return it != radio.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        for (std::size_t i = 0; i < report->size(); ++i) {
            const JsonValue& radio = (*report)[i];
            if (!radio.is_object()) continue;
            const std::string serial = string(radio, "serial");
            if (serial.empty() || !notWritten(string(radio, "state"))) continue;
            const auto counter = radio.find("counter");
            int count = 0;
            if (counter != radio.end() && counter->is_number()) {
                // A number past 64 bits reads as a fraction.
                const bool fits = counter->is_number_unsigned()
                                      ? counter->get<std::uint64_t>() <= std::uint64_t(INT_MAX)
                                      : counter->is_number_integer() &&
                                            counter->get<std::int64_t>() >= 0 &&
                                            counter->get<std::int64_t>() <= std::int64_t(INT_MAX);
                if (!fits)
                    return refuse(
                        counterRefusal(i < lines.size() ? lines[i] : 0, serial, counter->dump()));
                count = counter->get<int>();
            }
            read[serial] = count;
        }
        for (const auto& [serial, count] : read)
            failed[serial] = count;
        return true;
    }
    // A CSV report is told by its header record, which must name serial and state columns; counter
    // is optional.
    const std::vector<channelcsv::Record> records = channelcsv::splitRecords(text);
    if (records.empty()) return refuse("it is no fleet report");
    auto column = [&](const char* name) {
        for (std::size_t i = 0; i < records[0].fields.size(); ++i)
            if (records[0].fields[i] == name) return int(i);
        return -1;
    };
    const int serial = column("serial"), state = column("state"), counter = column("counter");
    if (serial < 0 || state < 0) return refuse("it is no fleet report");
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& f = records[r].fields;
        // Records too short to hold both serial and state are passed over.
        if (size_t(std::max(serial, state)) >= f.size()) continue;
        if (!notWritten(f[size_t(state)]) || f[size_t(serial)].empty()) continue;
        const std::string given = counter >= 0 && size_t(counter) < f.size()
                                      ? channelcsv::trimmed(f[size_t(counter)])
                                      : std::string();
        int count = 0;
        if (!given.empty()) {
            // The whole trimmed field must parse: "12a" fails the end check, "-1" fails count < 0,
            // and a value past int range fails with an error.
            const auto [end, error] =
                std::from_chars(given.data(), given.data() + given.size(), count);
            if (error != std::errc() || end != given.data() + given.size() || count < 0)
                return refuse(counterRefusal(records[r].line, f[size_t(serial)], given));
        }
        read[f[size_t(serial)]] = count;
    }
    for (const auto& [number, count] : read)
        failed[number] = count;
    return true;
}

// The most radios a run can write. An any-radio row accepts every serial, so it allows one per
// port. A re-run counts only the earlier serials that have a row. For example, 3 serial rows and 5
// ports give 3.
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
    // every is true only on a first run with an any-radio row, and it selects the plainer
    // question.
    reach.every = options.only.empty() && anyRadio;
    return reach;
}

std::string fleetWriteQuestion(const std::string& templateName, const FleetTable& table,
                               const FleetOptions& options, std::size_t ports,
                               const std::string& whose) {
    const FleetReach reach = fleetReach(table, options, ports);
    // Copying one radio into many is a fair job, but it is said so.
    const std::string what = templateNamed(templateName, whose);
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
                                    std::size_t ports, const std::string& whose) {
    const std::string title = texts.text("GI_Sys_AppTitle");
    // When nothing could be written, an error box replaces the question and no write is offered.
    if (fleetReach(table, options, ports).radios == 0) {
        shell.messageBox(title,
                         "None of the radios not written has a row in the table: nothing would "
                         "be written.",
                         MsgIcon::Error, MsgButtons::Ok);
        return FleetConfirmation::NothingToWrite;
    }
    return shell.messageBox(title, fleetWriteQuestion(what, table, options, ports, whose),
                            MsgIcon::Warning, MsgButtons::OkCancel) == MsgAnswer::Ok
               ? FleetConfirmation::Confirmed
               : FleetConfirmation::Declined;
}

}  // namespace qx
