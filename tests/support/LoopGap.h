#pragma once

#include <algorithm>
#include <chrono>

#include "comm/Task.h"

namespace qx::test {

// The longest the loop went without ticking while it ran: how long the
// radios on it waited for whatever ran in between.
class LoopGap {
public:
    using Clock = std::chrono::steady_clock;

    LoopGap() : task_(cmcTask::create()) {
        task_->setCallback(&LoopGap::tick, this);
        task_->setInterval(5);
    }
    std::chrono::milliseconds longest() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
    }

private:
    static void tick(void* self, cmcTask*) {
        auto* gap = static_cast<LoopGap*>(self);
        const Clock::time_point now = Clock::now();
        gap->longest_ = std::max(gap->longest_, now - gap->last_);
        gap->last_ = now;
    }
    TaskPtr task_;
    Clock::time_point last_ = Clock::now();
    Clock::duration longest_{};
};

}  // namespace qx::test
