#pragma once

#include <cstdint>
#include <functional>

#include "comm/Task.h"

namespace qx {

// The warning check list runs a while after the last change, not after each
// keystroke: every change restarts the wait. Runs on the current timer host;
// without one (the command-line tool) nothing is ever due.
class DelayedCheck {
public:
    static constexpr std::int32_t kDelayMs = 250;

    explicit DelayedCheck(std::function<void()> expired) : expired_(std::move(expired)) {}

    void restart();
    bool pending() const { return pending_; }

private:
    static void onTick(void* self, cmcTask* task);

    std::function<void()> expired_;
    TaskPtr task_;
    bool pending_ = false;
};

}  // namespace qx
