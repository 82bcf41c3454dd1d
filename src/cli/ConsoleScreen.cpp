#include "cli/ConsoleScreen.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace qx::cli {

MsgAnswer ConsoleScreen::messageBox(const std::string& caption, const std::string& text,
                                    MsgIcon icon, MsgButtons buttons) {
    (void)caption;
    (void)icon;
    std::fprintf(stderr, "%s\n", text.c_str());
    if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;

    const bool yesNo = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
    if (!::isatty(STDIN_FILENO)) return yesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    std::fprintf(stderr, yesNo ? "[y/n] " : "[ok/cancel] ");
    std::string reply;
    if (!std::getline(std::cin, reply)) return yesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    const bool accept = !reply.empty() &&
                        (reply[0] == 'y' || reply[0] == 'Y' || reply[0] == 'o' || reply[0] == 'O');
    if (yesNo) return accept ? MsgAnswer::Yes : MsgAnswer::No;
    return accept ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

}  // namespace qx::cli
