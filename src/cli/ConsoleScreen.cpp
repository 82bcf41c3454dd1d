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
    const bool question = buttons != MsgButtons::Ok;
    const bool yesNo = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
    // A question is printed only when it is really asked: answered beforehand
    // or with no one to answer it, the caller reports the outcome.
    if (question && assumeYes) return yesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    if (question && !::isatty(STDIN_FILENO)) return yesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    if (barShown_) endProgress();
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!question) return MsgAnswer::Ok;
    std::fprintf(stderr, yesNo ? "[y/n] " : "[ok/cancel] ");
    std::string reply;
    if (!std::getline(std::cin, reply)) return yesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    const bool accept = !reply.empty() &&
                        (reply[0] == 'y' || reply[0] == 'Y' || reply[0] == 'o' || reply[0] == 'O');
    if (yesNo) return accept ? MsgAnswer::Yes : MsgAnswer::No;
    return accept ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

void ConsoleScreen::showProgress(std::int64_t done, std::int64_t total) {
    if (!::isatty(STDERR_FILENO) || total <= 0) return;
    const int percent = int(done * 100 / total);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    const int width = 40, filled = int(done * width / total);
    std::fprintf(stderr, "\r[%s%s] %3d%% %lld/%lld bytes", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), '.').c_str(), percent,
                 static_cast<long long>(done), static_cast<long long>(total));
    std::fflush(stderr);
    barShown_ = true;
}

void ConsoleScreen::endProgress() {
    if (barShown_) std::fprintf(stderr, "\n");
    barShown_ = false;
    lastPercent_ = -1;
}

}  // namespace qx::cli
