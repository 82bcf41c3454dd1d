#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "comm/CloneDrv.h"
#include "comm/Task.h"

namespace qx {

class cmcGTex;
class Screen;

// Runs clone operations for the application: sets the driver up for this
// radio family, shows progress, turns results into messages, and calls the
// application's result handler and completion in that order.
class indCloneMan {
public:
    // Checks a successful result and may change its error code.
    using Handler = std::function<void(CloneResult& result)>;
    using Completion = std::function<void(CloneResult& result)>;

    indCloneMan(cmcGTex& texts, Screen& screen);
    ~indCloneMan();

    void setModelCode(std::uint16_t code) { modelCode_ = code; }
    void setPort(const std::string& path) { port_ = path; }
    const std::string& port() const { return port_; }
    void setHighSpeed(bool on) { highSpeed_ = on; }
    void setImageSize(std::int32_t n) { driver_.setImageSize(n); }

    // Quiet: no progress window, no message box, the main window left as it
    // is; the caller shows what it will (a fleet write shows every radio in
    // one table).
    void setQuiet(bool on) { quiet_ = on; }

    bool busy() const { return driver_.busy(); }
    // Each returns false while an operation runs. Without a handler, a
    // successful identity read ends with code 11 and a read with code 8.
    bool identityRead(Handler handler, Completion completion);
    bool cloneRead(const CloneRangeList& ranges, Handler handler, Completion completion);
    bool cloneWrite(const cmcEeprom& image, const CloneRangeList& ranges, Completion completion);

    // The message of a failed result: the head text of its code, the port's
    // trouble where there was one, then the checks a technician should make;
    // for a cancelled one, what the radio holds now.
    std::string errorMessage(const CloneResult& result);

    // Cancel in the progress window: the operation stops at its next safe
    // point (the driver's cancel) and says what the radio holds.
    void cancel() { driver_.cancel(); }

    cmcCloneDrv& driver() { return driver_; }

private:
    void prepare(bool highSpeed, bool write);
    // The progress window of a read or write, captioned "Cloning" with the
    // phase, the bytes and a Cancel button.
    void showProgress(bool write);
    std::string progressText(bool write, std::int64_t done) const;
    void finish(CloneResult& result, const Handler& handler, int noHandlerCode,
                const Completion& completion);
    static void progressTick(void* self, cmcTask* task);

    cmcGTex& texts_;
    Screen& screen_;
    cmcCloneDrv driver_;
    std::uint16_t modelCode_ = 0x5513;
    std::string port_;
    bool highSpeed_ = true;
    std::int64_t total_ = 0;
    bool progressShown_ = false;
    bool writing_ = false;
    bool quiet_ = false;
    TaskPtr progress_;
};

// The head of a message (up to its first blank line) on one line, as a
// report or the archive keeps it.
std::string oneLineMessage(const std::string& message);

// Sum of the sizes of the ranges up to the terminator.
std::int64_t cloneRangeTotal(const CloneRangeList& ranges);

}  // namespace qx
