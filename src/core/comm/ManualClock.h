#pragma once

#include <cstdint>
#include <vector>

#include "comm/TimerHost.h"

namespace qx {

// Deterministic time for tests: nothing happens until advance() is called.
// Timers fire in due-time order, ties in the order they were started. A
// callback may call advance() again, as a nested modal loop would, and may
// start, stop or release tasks while timers fire.
class ManualClock : public TimerHost {
public:
    explicit ManualClock(std::uint32_t startTick = 0) : startTick_(startTick) {}
    ~ManualClock() override;

    std::uint32_t tickCount() const override {
        return static_cast<std::uint32_t>(startTick_ + elapsed_);
    }
    void startTimer(cmcTask* task, std::uint32_t intervalMs) override;
    void stopTimer(cmcTask* task) override;

    // Moves time forward by ms, firing every timer that falls due on the way.
    void advance(std::uint32_t ms);

    int timerCount() const { return static_cast<int>(timers_.size()); }
    // The running timer's interval, -1 when the task has none.
    std::int64_t timerInterval(const cmcTask* task) const;

private:
    struct Timer {
        cmcTask* task;
        std::uint64_t due;
        std::uint64_t interval;
        std::uint64_t order;
    };

    Timer* find(const cmcTask* task);

    std::uint32_t startTick_;
    std::uint64_t elapsed_ = 0;  // never wraps, so due times order plainly
    std::uint64_t nextOrder_ = 0;
    std::vector<Timer> timers_;
};

}  // namespace qx
