/*
 * Runs the command-line tool's timers on one thread. startTimer and stopTimer edit a list of due
 * times, and runUntil keeps firing the earliest due timer through the TimerHost base; when none is
 * due it sleeps until that timer or the time limit. A fired callback may run a nested loop over
 * the same list.
 */
#include "comm/EventLoop.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace qx {

EventLoop::~EventLoop() {
    std::vector<Timer> timers;
    timers.swap(timers_);
    for (const Timer& t : timers)
        lost(t.task);
}

std::uint32_t EventLoop::tickCount() const {
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

void EventLoop::startTimer(cmcTask* task, std::uint32_t intervalMs) {
    // An interval of 0 becomes 1 ms. Restarting a task replaces its entry with a fresh order, so
    // at equal due times it now fires after timers that were already running.
    std::chrono::milliseconds interval(std::max<std::uint32_t>(intervalMs, 1));
    Timer timer{task, Clock::now() + interval, interval, nextOrder_++};
    for (Timer& t : timers_) {
        if (t.task == task) {
            t = timer;
            return;
        }
    }
    timers_.push_back(timer);
}

void EventLoop::stopTimer(cmcTask* task) {
    std::erase_if(timers_, [task](const Timer& t) { return t.task == task; });
}

bool EventLoop::runUntil(const std::function<bool()>& done, std::int32_t timeLimitMs) {
    std::optional<Clock::time_point> limit;
    if (timeLimitMs >= 0) limit = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    bool result = false;
    for (;;) {
        if (done && done()) {
            result = true;
            break;
        }
        if (quit_) break;
        auto now = Clock::now();
        if (limit && now >= *limit) break;

        Timer* next = nullptr;
        for (Timer& t : timers_) {
            if (!next || t.due < next->due || (t.due == next->due && t.order < next->order))
                next = &t;
        }
        if (!next && !limit) break;
        if (next && next->due <= now) {
            // Set before firing, because the callback may start or stop timers, which can move or
            // erase the entry `next` points to.
            next->due = now + next->interval;
            fire(next->task);
            continue;
        }
        auto wake = next ? next->due : *limit;
        if (limit) wake = std::min(wake, *limit);
        std::this_thread::sleep_until(wake);
    }
    // Cleared on exit, so quit() ends only the innermost loop and an outer one carries on.
    quit_ = false;
    return result;
}

void EventLoop::run() {
    runUntil(nullptr);
}

}  // namespace qx
