#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// The colours of a status text, 0xRRGGBB each; kSystem stands for the
// window's text colour (text) or the button face (background), the look of
// a command that went well.
struct StatusColours {
    static constexpr std::int32_t kSystem = -1;
    std::int32_t text = kSystem;
    std::int32_t background = kSystem;
    // A typed value refused or limited: the user must see it was not taken
    // as typed, in dark red.
    static constexpr StatusColours notice() { return {0x800000, kSystem}; }
    bool operator==(const StatusColours&) const = default;
};

// The only way the core reaches the user. The desktop program shows real
// windows, the command-line tool writes to the terminal, tests record every
// call and answer from a script.
//
// Texts are UTF-8. A message box is the one window every implementation must
// show; every other call has a default that shows nothing and, where it asks,
// declines (Cancel, no file, no choice). Calls added for new windows (choice
// windows, popups, file dialogs, tree marks) follow the same rule, so an
// implementation that has no such window keeps compiling and a command line
// that cannot ask simply answers no.
class Screen {
public:
    virtual ~Screen() = default;

    // A modal message box; returns the button chosen.
    virtual MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                                 MsgButtons buttons) = 0;

    // A modal question whose buttons say what each does ("Write", "Show
    // changes", "Cancel"), in the order given; returns the index of the one
    // chosen. Enter presses `defaultButton`; Escape and closing the box choose
    // `escapeButton`, which must do nothing.
    virtual int ask(const std::string& caption, const std::string& text, MsgIcon icon,
                    const std::vector<std::string>& buttons, int defaultButton, int escapeButton) {
        (void)caption;
        (void)text;
        (void)icon;
        (void)buttons;
        (void)defaultButton;
        return escapeButton;
    }

    // A fact the user should learn without being stopped for it (the
    // archive could not take a record now): the status line, a line on
    // standard error.
    virtual void notice(const std::string& text) { (void)text; }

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

    // A progress window of a job the user may stop: its caption, a line of
    // text and a button that calls `cancel`. showProgress() moves it on and
    // endProgress() closes it.
    virtual void showCancellableProgress(const std::string& caption, const std::string& label,
                                         const std::string& button, std::function<void()> cancel) {
        (void)caption;
        (void)label;
        (void)button;
        (void)cancel;
    }
    // The line of text of that window, as the job moves on.
    virtual void setProgressText(const std::string& text) { (void)text; }
};

}  // namespace qx
