#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "common/Screen.h"

namespace qx {

// One text the status line or a message box showed.
struct LoggedMessage {
    std::string time;  // local time of day, "14:02:51"
    std::string text;
    // A value refused or limited, told in dark red as the status line told
    // it, or a box's warning or error.
    bool notice = false;
};

// Every text the status line showed since the program started, and every
// message box that told something, oldest first, so that one gone from sight
// can be read again (View > Messages). The shell keeps it: whatever reaches
// the status line passes through here.
class MessageLog {
public:
    // The time of day each entry is stamped with; the clock's local time
    // when none is given.
    using Clock = std::function<std::string()>;
    explicit MessageLog(Clock clock = {});

    // An empty text (the line cleared) is no message.
    void add(std::string_view text, StatusColours colours);
    // A message box that only tells (its one button OK): what a command did
    // or refused goes in beside the status line's texts, a warning or an
    // error in dark red. A question is no message.
    void addBox(std::string_view text, MsgIcon icon, MsgButtons buttons);
    const std::deque<LoggedMessage>& entries() const { return entries_; }
    // How many were ever added, those gone beyond the limit too: a reader
    // tells the new ones by it.
    std::size_t total() const { return total_; }

    // Told after every entry added (the window showing the log follows).
    std::function<void()> added;

    // The oldest go beyond this many: a long day's session stays small.
    static constexpr std::size_t kLimit = 2000;

private:
    Clock clock_;
    std::deque<LoggedMessage> entries_;
    std::size_t total_ = 0;
};

}  // namespace qx
