#pragma once

#include <cstdint>

namespace qx {

// A millisecond deadline on the current timer host's tick count; it measures
// elapsed ticks, so it survives the wrap of the count.
class cmcTick {
public:
    void start(std::int32_t ms);
    void stop() { running_ = false; }
    // Milliseconds left; 0 when not running. The first call that finds the
    // time up stops the deadline.
    std::int32_t remaining();
    bool running() const { return running_; }

private:
    std::int32_t duration_ = 0;
    std::uint32_t startTick_ = 0;
    bool running_ = false;
};

}  // namespace qx
