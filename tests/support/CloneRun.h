#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "app/CloneCommands.h"
#include "app/CloneMan.h"
#include "comm/ManualClock.h"

namespace qx::test {

// Runs a clone command on the manual clock until it ends; its code, -100 when
// it did not start, -200 when it never ended. The line's time passes as the
// driver needs it; while the command waits on the archive, which answers in
// real time on its own thread, real time passes too.
inline int runClone(ManualClock& clock, const indCloneMan& clone, const CloneCommands& commands,
                    const std::function<bool(CloneCommands::Done)>& start) {
    std::optional<int> code;
    if (!start([&code](int c) { code = c; })) return -100;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int t = 0; t < 600000 && !code && std::chrono::steady_clock::now() < limit;) {
        clock.advance(10);
        if (commands.busy() && !clone.busy())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            t += 10;
    }
    return code.value_or(-200);
}

}  // namespace qx::test
