#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/Shell.h"

namespace qx::cli {

// The shell on a terminal: texts of message boxes go to standard error; a
// question is asked on the terminal when there is one, and answered "no"
// (cancel) without a word when there is none, so scripts never hang.
// Progress goes to standard error: a bar with the rate and the time left on a
// terminal, else a plain line at the start, every quarter and the end. There
// are no windows: the rest of the shell shows nothing and its dialogs are
// cancelled.
class ConsoleScreen : public Shell {
public:
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override;
    // Answered as a message box is: --yes chooses the default button, no
    // terminal the escape button; on a terminal the buttons are numbered and
    // a number or the start of a button's words chooses.
    int ask(const std::string& caption, const std::string& text, MsgIcon icon,
            const std::vector<std::string>& buttons, int defaultButton, int escapeButton) override;
    void notice(const std::string& text) override;
    void showProgress(std::int64_t done, std::int64_t total) override;
    void endProgress() override;

    // Questions are answered yes (OK) without asking: the user said so
    // beforehand (--yes).
    bool assumeYes = false;
    // No progress at all (--quiet); messages and questions still show.
    bool quiet = false;

private:
    using Clock = std::chrono::steady_clock;
    // "12.3 kB/s, 0:41 left" once a rate can be told.
    std::string rateText(std::int64_t done, std::int64_t total) const;

    bool barShown_ = false;
    int lastPercent_ = -1;
    int lastQuarter_ = -1;  // of the plain lines
    Clock::time_point start_;
};

}  // namespace qx::cli
