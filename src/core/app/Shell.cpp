/*
 * Sends status text into the message log before showing it, and lets a desktop set which object
 * shows each shell part.
 */
#include "app/Shell.h"

namespace qx {

void Shell::showStatus(std::string_view text, StatusColours colours) {
    messages.add(text, colours);
    status_->showStatus(text, colours);
}

void Shell::attach(const DesktopParts& desktop) {
    // A null entry in desktop sends that part back to its defaults.
    dialogs.shownBy_ = desktop.dialogs;
    windows.shownBy_ = desktop.windows;
    printing.shownBy_ = desktop.printing;
    status_.shownBy_ = desktop.status;
    clipboard.shownBy_ = desktop.clipboard;
    frame.shownBy_ = desktop.frame;
}

}  // namespace qx
