#include "sim/LinePacer.h"

#include <algorithm>

namespace qx::sim {

LinePacer::Clock::duration LinePacer::wireTime(std::size_t bytes) const {
    if (!active()) return Clock::duration::zero();
    const auto ns = std::chrono::nanoseconds(
        static_cast<long long>(bytes * 10 * 1'000'000'000ull / unsigned(baud_)));
    return std::chrono::duration_cast<Clock::duration>(ns);
}

LinePacer::Clock::time_point LinePacer::occupy(Clock::time_point now, std::size_t bytes) {
    if (!active()) return now;
    freeAt_ = std::max(now, freeAt_) + wireTime(bytes);
    return freeAt_;
}

std::size_t LinePacer::chunk(std::size_t unpaced) const {
    if (!active()) return unpaced;
    return std::max<std::size_t>(1, std::size_t(baud_) / 1000);
}

}  // namespace qx::sim
