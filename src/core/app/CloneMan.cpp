/*
 * Runs the three clone operations on the serial driver: identity read, clone read and clone write.
 * Each start method refuses while the driver is busy, sets the driver's port and timing, and,
 * unless quiet, disables the main window and shows progress. The driver then calls finish, which
 * runs the caller's handler on success and shows an error box on failure. It then stops the
 * progress timer, re-enables the window and calls the completion. While an operation runs, a 30 ms
 * timer task updates the bar from the driver's data count.
 */
#include "app/CloneMan.h"

#include <cstdio>

#include "comm/SerialDevices.h"
#include "common/Screen.h"
#include "formats/TextNumbers.h"
#include "overlay/GTex.h"

namespace qx {
namespace {

constexpr int kProgressMs = 30;
constexpr const char* kProgressKey = "GI_Sys_CloneProgress";
constexpr const char* kCancelledKey = "GI_Mess_Clone_Cancelled";
// How a write that stopped half-way began ([0], when it failed), and what the
// radio holds then and what to do ([1], for a cancelled one as well).
constexpr const char* kPartlyWrittenKey = "GI_Mess_Clone_PartlyWritten";
// A write waits longer for the radio to be ready, and allows more time in general, than a read.
constexpr int kWriteReadyTimeout = 20000;
constexpr int kWriteGeneralTimeout = 2000;
constexpr int kGeneralTimeout = 1000;

// Which check entries follow the head text of a code.
std::vector<int> checksOf(int code) {
    // Picks the lines of advice listed under the error head; a locked radio gets none, and any
    // code not named here gets entries 0 to 3.
    switch (code) {
        case kCloneErrNotWritten:
            return {0, 2, 3};
        case kCloneErrModel:
            return {0, 1, 2, 3, 4, 5};
        case kCloneErrRevision:
            return {0, 4, 5};
        case kCloneErrLocked:
            return {};
        default:
            return {0, 1, 2, 3};
    }
}

// Only the first occurrence is replaced; text without it comes back unchanged.
std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

}  // namespace

// Ranges are inclusive, so {0,15} and {32,47} total 32 bytes. The first range whose end lies
// before its start ends the list, and ranges after it are not counted.
std::int64_t cloneRangeTotal(const CloneRangeList& ranges) {
    std::int64_t total = 0;
    for (const CloneRange& r : ranges) {
        if (r.end < r.start) break;
        total += r.end - r.start + 1;
    }
    return total;
}

indCloneMan::indCloneMan(cmcGTex& texts, Screen& screen)
    : texts_(texts), screen_(screen), progress_(cmcTask::create()) {
    progress_->setCallback(&indCloneMan::progressTick, this);
}

indCloneMan::~indCloneMan() = default;

// High speed means 38400 baud with a 48-byte command preamble; otherwise 9600 baud with 12. The
// ready timeout is set only for writes, so a read keeps whatever the driver last had.
void indCloneMan::prepare(bool highSpeed, bool write) {
    driver_.setIdentityValues(modelCode_, 0);
    driver_.setPort(port_, highSpeed ? "38400,N,8,1" : "9600,N,8,1");
    driver_.setCommandPreamble(highSpeed ? 48 : 12);
    driver_.setDataPreambles(0);
    driver_.setOptions(true, true);
    driver_.setReadyPeriod(128, 0);
    driver_.setSpeedScript(cloneSpeedScript(modelCode_, highSpeed, write));
    driver_.setGeneralTimeout(write ? kWriteGeneralTimeout : kGeneralTimeout);
    if (write) driver_.setReadyTimeout(kWriteReadyTimeout);
}

bool indCloneMan::identityRead(Handler handler, Completion completion) {
    if (busy()) return false;
    // Identity is always read at low speed, whatever highSpeed_ says.
    prepare(false, false);
    if (!quiet_) screen_.setMainEnabled(false);
    // Without a handler, an identity read that succeeded is still reported as a model error.
    return driver_.startIdentityRead([this, handler, completion](CloneResult& r) {
        finish(r, handler, kCloneErrModel, completion);
    });
}

bool indCloneMan::cloneRead(const CloneRangeList& ranges, Handler handler, Completion completion) {
    if (busy()) return false;
    prepare(highSpeed_, false);
    // total_ must be set before showProgress, which formats it into the progress text and bar.
    total_ = cloneRangeTotal(ranges);
    if (!quiet_) {
        screen_.setMainEnabled(false);
        showProgress(false);
    }
    return driver_.startCloneRead(ranges, [this, handler, completion](CloneResult& r) {
        finish(r, handler, kCloneErrIncomplete, completion);
    });
}

bool indCloneMan::cloneWrite(const cmcEeprom& image, const CloneRangeList& ranges,
                             Completion completion) {
    if (busy()) return false;
    prepare(highSpeed_, true);
    total_ = cloneRangeTotal(ranges);
    if (!quiet_) {
        screen_.setMainEnabled(false);
        showProgress(true);
    }
    return driver_.startCloneWrite(image, ranges, [this, completion](CloneResult& r) {
        // No handler and kCloneOk: a successful write stays successful.
        finish(r, nullptr, kCloneOk, completion);
    });
}

void indCloneMan::showProgress(bool write) {
    writing_ = write;
    progressShown_ = true;
    screen_.showCancellableProgress(texts_.text(kProgressKey, 0), progressText(write, 0),
                                    texts_.text(kProgressKey, 3), [this] { cancel(); });
    screen_.showProgress(0, total_);
    progress_->setInterval(kProgressMs);
}

std::string indCloneMan::progressText(bool write, std::int64_t done) const {
    std::string text;
    textnum::assignFormat(text, texts_.text(kProgressKey, write ? 2 : 1).c_str(),
                          static_cast<int>(done), static_cast<int>(total_));
    return text;
}

void indCloneMan::finish(CloneResult& result, const Handler& handler, int noHandlerCode,
                         const Completion& completion) {
    // The handler runs only on success and may set result.error itself; the check below then shows
    // that error too.
    if (result.error == kCloneOk) {
        if (handler)
            handler(result);
        else if (noHandlerCode != kCloneOk)
            result.error = noHandlerCode;
    }
    if (result.error != kCloneOk && !quiet_)
        screen_.messageBox(
            texts_.text("GI_Sys_AppTitle"), errorMessage(result),
            result.error == kCloneErrCancelled ? MsgIcon::Information : MsgIcon::Error,
            MsgButtons::Ok);
    // An interval of -1 stops the timer task.
    progress_->setInterval(-1);
    if (progressShown_) {
        // The final count is shown before the bar closes, so the bar ends where the transfer
        // stopped.
        screen_.showProgress(driver_.dataCount(), total_);
        screen_.endProgress();
        progressShown_ = false;
    }
    if (!quiet_) screen_.setMainEnabled(true);
    // The completion is called on every outcome, errors and cancellation included.
    if (completion) completion(result);
}

void indCloneMan::progressTick(void* self, cmcTask* task) {
    auto* man = static_cast<indCloneMan*>(self);
    // The task stops itself once the driver is idle, so a finish that never came cannot leave it
    // ticking.
    if (!man->driver_.busy()) {
        task->setInterval(-1);
        return;
    }
    man->screen_.showProgress(man->driver_.dataCount(), man->total_);
    man->screen_.setProgressText(man->progressText(man->writing_, man->driver_.dataCount()));
}

std::string indCloneMan::errorMessage(const CloneResult& result) {
    const int code = result.error;
    // A write that stopped once data had reached the radio, however it
    // stopped, left the radio half new and half old.
    const bool partly = result.operation == kOpWrite && driver_.dataCount() > 0;
    auto partlyWritten = [&](const std::string& lead) {
        std::string text;
        textnum::assignFormat(text, lead.c_str(), static_cast<int>(driver_.dataCount()),
                              static_cast<int>(total_));
        return text + " " + texts_.text(kPartlyWrittenKey, 1);
    };
    if (code == kCloneErrCancelled) {
        // What matters now is what the radio holds.
        if (partly) return partlyWritten(texts_.text(kCancelledKey, 2));
        return texts_.text(kCancelledKey, result.operation == kOpWrite ? 1 : 0);
    }
    // The head text is chosen by the error code, and its first %s becomes the port name.
    std::string head = texts_.text("GI_Mess_CloneErr_Head", code);
    head = replaceFirst(head, "%s", result.port);
    // The port's own failure reason is added only for port and line errors, with permission advice
    // when there is some.
    if (result.portError != PortError::None && (code == kCloneErrPort || code == kCloneErrLine)) {
        std::string why = replaceFirst(
            texts_.text("GI_Mess_PortErr", static_cast<int>(result.portError)), "%s", result.port);
        if (!result.portErrorText.empty()) why += " (" + result.portErrorText + ")";
        head += "\n" + why;
        if (result.portError == PortError::Permission) {
            const std::string advice = permissionAdvice(result.port);
            if (!advice.empty()) head += "\n" + advice;
        }
    }
    if (partly) head += "\n" + partlyWritten(texts_.text(kPartlyWrittenKey, 0));
    std::string text = head + "\n\n";
    bool first = true;
    for (int entry : checksOf(code)) {
        if (!first) text += "\n";
        text += texts_.text("GI_Mess_CloneErr_Check", entry);
        first = false;
    }
    return text;
}

// Keeps the text before the first blank line, with newlines turned into spaces: "A\nB\n\nC"
// becomes "A B".
std::string oneLineMessage(const std::string& message) {
    std::string head = message.substr(0, message.find("\n\n"));
    for (char& c : head)
        if (c == '\n') c = ' ';
    return head;
}

}  // namespace qx
