/*
 * Counts down from start on the installed host's tick count. remaining subtracts in unsigned
 * arithmetic and ends the countdown once it is due.
 */
#include "comm/Tick.h"

#include "comm/TimerHost.h"

namespace qx {

void cmcTick::start(std::int32_t ms) {
    duration_ = ms;
    startTick_ = TimerHost::current().tickCount();
    running_ = true;
}

std::int32_t cmcTick::remaining() {
    if (!running_) return 0;
    // With a start of 0xFFFFFFF0 and a count of 0x10 now, elapsed is 32.
    std::uint32_t elapsed = TimerHost::current().tickCount() - startTick_;
    if (static_cast<std::int64_t>(elapsed) < duration_)
        return static_cast<std::int32_t>(duration_ - static_cast<std::int64_t>(elapsed));
    running_ = false;
    return 0;
}

}  // namespace qx
