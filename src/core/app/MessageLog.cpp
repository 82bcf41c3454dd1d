/*
 * Stamps each status or box text with the clock's time of day and keeps the newest kLimit entries,
 * while counting every addition.
 */
#include "app/MessageLog.h"

#include <ctime>

namespace qx {
namespace {

std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    // "HH:MM:SS" is 8 characters; 16 bytes hold it with its terminator.
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace

MessageLog::MessageLog(Clock clock) : clock_(clock ? std::move(clock) : Clock(&timeOfDay)) {}

void MessageLog::add(std::string_view text, StatusColours colours) {
    if (text.empty()) return;
    entries_.push_back({clock_(), std::string(text), colours == StatusColours::notice()});
    ++total_;
    // The count was raised before trimming, so total_ keeps growing after the oldest entries drop,
    // and a reader can still tell which entries are new.
    while (entries_.size() > kLimit)
        entries_.pop_front();
    if (added) added();
}

void MessageLog::addBox(std::string_view text, MsgIcon icon, MsgButtons buttons) {
    // Only a box whose one button is OK is logged; any other buttons mean a question.
    if (buttons != MsgButtons::Ok) return;
    const bool bad = icon == MsgIcon::Warning || icon == MsgIcon::Error;
    add(text, bad ? StatusColours::notice() : StatusColours{});
}

}  // namespace qx
