#pragma once

#include <chrono>
#include <thread>

namespace qx::test {

// Looks at `done` every millisecond until it holds, and says whether it did
// before `limit`. What answers over a pseudo-terminal or from another process
// answers in real time, which a busy machine stretches: the limit only guards
// against a hang, and a test that fails it has waited for something that
// never came.
template <class Done>
bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace qx::test
