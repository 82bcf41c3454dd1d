#pragma once

#include <cstdint>
#include <string>

namespace qx {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// The only way the core reaches the user. The desktop program shows real
// windows, the command-line tool writes to the terminal, tests record what was
// shown and answer from a script. Later subsystems add choice windows, popups,
// file dialogs and progress here.
class cmcScreen {
public:
    virtual ~cmcScreen() = default;

    // A modal message box; returns the button chosen.
    virtual MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                                 MsgButtons buttons) = 0;

    // Busy cursor while a long operation runs; calls nest.
    virtual void setBusy(bool busy) { (void)busy; }

    // While the radio is talked to, the main window takes no input.
    virtual void setMainEnabled(bool enabled) { (void)enabled; }

    // The progress of a clone read or write: bytes done of the total. The
    // first call shows the progress window, endProgress() closes it.
    virtual void showProgress(std::int64_t done, std::int64_t total) {
        (void)done;
        (void)total;
    }
    virtual void endProgress() {}
};

}  // namespace qx
