#pragma once

#include <cstdint>

#include "app/Shell.h"

namespace qx::cli {

// The shell on a terminal: texts of message boxes go to standard error; a
// question is asked on the terminal when there is one, and answered "no"
// (cancel) without a word when there is none, so scripts never hang.
// Progress is a bar on a terminal. There are no windows: the rest of the
// shell shows nothing and its dialogs are cancelled.
class ConsoleScreen : public cuiShell {
public:
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override;
    void showProgress(std::int64_t done, std::int64_t total) override;
    void endProgress() override;

    // Questions are answered yes (OK) without asking: the user said so
    // beforehand (--yes).
    bool assumeYes = false;

private:
    bool barShown_ = false;
    int lastPercent_ = -1;
};

}  // namespace qx::cli
