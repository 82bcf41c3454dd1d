/*
 * Simulated time for tests. Timers keep due times in milliseconds since construction, and
 * advance() fires them one at a time in due order up to a fixed target. tickCount reports the
 * start tick plus the elapsed time.
 */
#include "comm/ManualClock.h"

#include <algorithm>

namespace qx {

ManualClock::~ManualClock() {
    std::vector<Timer> timers;
    timers.swap(timers_);
    for (const Timer& t : timers)
        lost(t.task);
}

ManualClock::Timer* ManualClock::find(const cmcTask* task) {
    for (Timer& t : timers_)
        if (t.task == task) return &t;
    return nullptr;
}

void ManualClock::startTimer(cmcTask* task, std::uint32_t intervalMs) {
    std::uint64_t interval = std::max<std::uint32_t>(intervalMs, 1);
    Timer timer{task, elapsed_ + interval, interval, nextOrder_++};
    if (Timer* running = find(task))
        *running = timer;
    else
        timers_.push_back(timer);
}

void ManualClock::stopTimer(cmcTask* task) {
    std::erase_if(timers_, [task](const Timer& t) { return t.task == task; });
}

std::int64_t ManualClock::timerInterval(const cmcTask* task) const {
    for (const Timer& t : timers_)
        if (t.task == task) return static_cast<std::int64_t>(t.interval);
    return -1;
}

void ManualClock::advance(std::uint32_t ms) {
    const std::uint64_t target = elapsed_ + ms;
    for (;;) {
        // Looked up afresh after every firing: the callback may have changed
        // the timers, or a nested advance() may have moved time on.
        Timer* next = nullptr;
        for (Timer& t : timers_) {
            if (t.due > target) continue;
            if (!next || t.due < next->due || (t.due == next->due && t.order < next->order))
                next = &t;
        }
        if (!next) break;
        // max keeps time from running backwards when a nested advance() has already moved past
        // this due time.
        elapsed_ = std::max(elapsed_, next->due);
        // Moved on by one interval before firing, because the callback may change timers_. Each
        // missed period fires in turn: with a 10 ms timer, advance(35) from 0 fires at 10, 20 and
        // 30, then leaves time at 35.
        next->due += next->interval;
        fire(next->task);
    }
    elapsed_ = std::max(elapsed_, target);
}

}  // namespace qx
