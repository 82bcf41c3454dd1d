/*
 * Implements the terminal shell that radio commands talk through. messageBox and ask answer a
 * question without prompting when assumeYes is set (the default or yes answer) or when standard
 * input is no terminal (the escape or no answer); otherwise they print to standard error and read
 * one line from std::cin. showProgress draws a bar redrawn in place on a terminal, or whole lines
 * at each new quarter for a log. The progress members are shared: every message first calls
 * endProgress when a bar is shown, so text never lands on the bar's line, and endProgress resets
 * the counters so the next progress restarts its clock.
 */
#include "cli/ConsoleScreen.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

namespace qx::cli {

void ConsoleScreen::notice(const std::string& text) {
    // Also what the status line keeps, as the desktop keeps it.
    Shell::notice(text);
    // The bar's line has no newline yet; ending it first puts the notice on a line of its own.
    if (barShown_) endProgress();
    std::fprintf(stderr, "qxr: %s\n", text.c_str());
}

MsgAnswer ConsoleScreen::messageBox(const std::string& caption, const std::string& text,
                                    MsgIcon icon, MsgButtons buttons) {
    (void)caption;
    (void)icon;
    const bool question = buttons != MsgButtons::Ok;
    const bool yesNo = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
    // A question is printed only when it is really asked: answered beforehand
    // or with no one to answer it, the caller reports the outcome.
    if (question && assumeYes) return yesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    // With no terminal, a question gets the negative answer so scripts never hang.
    if (question && !::isatty(STDIN_FILENO)) return yesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    if (barShown_) endProgress();
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!question) return MsgAnswer::Ok;
    std::fprintf(stderr, yesNo ? "[y/n] " : "[ok/cancel] ");
    std::string reply;
    if (!std::getline(std::cin, reply)) return yesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    // Only the first character counts: "y", "yes", "o" and "ok" accept; anything else, including
    // an empty reply, declines.
    const bool accept = !reply.empty() &&
                        (reply[0] == 'y' || reply[0] == 'Y' || reply[0] == 'o' || reply[0] == 'O');
    if (yesNo) return accept ? MsgAnswer::Yes : MsgAnswer::No;
    return accept ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

int ConsoleScreen::ask(const std::string& caption, const std::string& text, MsgIcon icon,
                       const std::vector<std::string>& buttons, int defaultButton,
                       int escapeButton) {
    (void)caption;
    (void)icon;
    if (assumeYes) return defaultButton;
    if (!::isatty(STDIN_FILENO)) return escapeButton;
    if (barShown_) endProgress();
    std::fprintf(stderr, "%s\n", text.c_str());
    for (std::size_t i = 0; i < buttons.size(); ++i)
        std::fprintf(stderr, "%s[%zu] %s", i ? "  " : "", i + 1, buttons[i].c_str());
    std::fprintf(stderr, "? ");
    std::string reply;
    // A closed input or an empty reply takes the escape button, as no terminal does.
    if (!std::getline(std::cin, reply) || reply.empty()) return escapeButton;
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string& b = buttons[i];
        // A number chooses by position from 1; otherwise a case-insensitive start of a button's
        // text chooses, and the first button it fits wins: with buttons "Write" and "Cancel", "2"
        // or "c" returns 1.
        if (reply == std::to_string(i + 1)) return int(i);
        if (reply.size() <= b.size() &&
            std::equal(reply.begin(), reply.end(), b.begin(),
                       [&](char x, char y) { return lower(x) == lower(y); }))
            return int(i);
    }
    return escapeButton;
}

void ConsoleScreen::showProgress(std::int64_t done, std::int64_t total) {
    if (quiet || total <= 0) return;
    // Both counters are -1 only before the first update after construction or endProgress, so this
    // marks the start the rate is measured from.
    if (lastPercent_ < 0 && lastQuarter_ < 0) start_ = Clock::now();
    // With done 3000 and total 8000 this is 37; the log gets its "25%" line (quarter 1), the bar
    // 11 of 30 marks.
    const int percent = int(done * 100 / total);
    const long long doneBytes = done, totalBytes = total;
    if (!::isatty(STDERR_FILENO)) {
        // A log gets a few whole lines, not a line redrawn a hundred times.
        const int quarter = percent / 25;
        if (quarter == lastQuarter_) return;
        lastQuarter_ = quarter;
        const std::string rate = rateText(done, total);
        std::fprintf(stderr, "%3d%% %lld/%lld bytes%s%s\n", quarter * 25, doneBytes, totalBytes,
                     rate.empty() ? "" : ", ", rate.c_str());
        std::fflush(stderr);
        return;
    }
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    const int width = 30, filled = int(done * width / total);
    const std::string rate = rateText(done, total);
    // Blanks at the end wipe what a longer line before left.
    std::fprintf(stderr, "\r[%s%s] %3d%% %lld/%lld bytes%s%s   ",
                 std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), '.').c_str(), percent, doneBytes, totalBytes,
                 rate.empty() ? "" : ", ", rate.c_str());
    std::fflush(stderr);
    barShown_ = true;
}

std::string ConsoleScreen::rateText(std::int64_t done, std::int64_t total) const {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    // Under 0.2 s the rate would swing wildly, so none is told; nor before any byte.
    if (done <= 0 || seconds < 0.2) return {};
    const double perSecond = double(done) / seconds;
    char text[64];
    // Bytes left over bytes a second: 4000 done in 2 s of 8000 gives 2000 B/s, shown as "2.0 kB/s,
    // 0:02 left".
    const long left = std::lround(double(total - done) / perSecond);
    if (perSecond >= 1000)
        std::snprintf(text, sizeof text, "%.1f kB/s, %ld:%02ld left", perSecond / 1000, left / 60,
                      left % 60);
    else
        std::snprintf(text, sizeof text, "%.0f B/s, %ld:%02ld left", perSecond, left / 60,
                      left % 60);
    return text;
}

void ConsoleScreen::endProgress() {
    // The newline ends a bar; log lines already end with one.
    if (barShown_) std::fprintf(stderr, "\n");
    barShown_ = false;
    // Resetting both counters lets the next progress print its first line or bar and restart the
    // clock.
    lastPercent_ = -1;
    lastQuarter_ = -1;
}

}  // namespace qx::cli
