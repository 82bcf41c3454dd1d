#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "comm/TimerHost.h"

namespace qx {

// The command-line tool's message loop: runs due timers and sleeps until the
// next one. A timer that fell behind fires once and is rescheduled from now,
// so a slow callback does not cause a burst of catch-up ticks.
class EventLoop : public TimerHost {
public:
    using Clock = std::chrono::steady_clock;

    EventLoop() = default;
    ~EventLoop() override;

    std::uint32_t tickCount() const override;
    void startTimer(cmcTask* task, std::uint32_t intervalMs) override;
    void stopTimer(cmcTask* task) override;

    // Runs until `done` returns true (true), or until quit() or the time limit
    // in ms, negative for none (false). With no timer and no limit nothing
    // could ever change `done`, so that also returns false. Calls nest: a
    // callback may run a loop of its own.
    bool runUntil(const std::function<bool()>& done, std::int32_t timeLimitMs = -1);
    // Until quit(), or until no timer is left.
    void run();
    // Ends the innermost running loop.
    void quit() { quit_ = true; }

    int timerCount() const { return static_cast<int>(timers_.size()); }

private:
    struct Timer {
        cmcTask* task;
        Clock::time_point due;
        std::chrono::milliseconds interval;
        std::uint64_t order;
    };

    std::vector<Timer> timers_;
    std::uint64_t nextOrder_ = 0;
    bool quit_ = false;
};

}  // namespace qx
