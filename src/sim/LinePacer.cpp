#include "sim/LinePacer.h"

#include <algorithm>

namespace qx::sim {

LinePacer::Clock::duration LinePacer::wireTime(std::size_t bytes) const {
    if (!active()) return Clock::duration::zero();
    const auto ns = std::chrono::nanoseconds(
        static_cast<long long>(bytes * 10 * 1'000'000'000ull / unsigned(baud_)));
    return std::chrono::duration_cast<Clock::duration>(ns);
}

LinePacer::Clock::time_point LinePacer::occupy(Clock::time_point now, std::size_t bytes,
                                               bool waiting) {
    if (!active()) return now;
    // Waiting bytes go back to back, as a UART with data queued sends them:
    // a thread waking a little late must not stretch the line.
    const bool backToBack = now <= freeAt_ || (waiting && now <= freeAt_ + kSlack);
    freeAt_ = (backToBack ? freeAt_ : now) + wireTime(bytes);
    return freeAt_;
}

std::size_t LinePacer::chunk(std::size_t unpaced) const {
    if (!active()) return unpaced;
    return std::max<std::size_t>(1, std::size_t(baud_) / 1000);
}

}  // namespace qx::sim
