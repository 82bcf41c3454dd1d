#pragma once

#include <chrono>
#include <cstddef>

namespace qx::sim {

// One direction of a serial line at a fixed rate, 10 bits a byte (start, 8
// data, stop), so that a pseudo-terminal takes as long as the cable would.
// A rate of 0 means no pacing: every byte goes at once.
class LinePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinePacer(int baud = 0) { setBaud(baud); }

    // The line's current occupation is kept; only later bytes change speed.
    void setBaud(int baud) { baud_ = baud > 0 ? baud : 0; }
    int baud() const { return baud_; }
    bool active() const { return baud_ > 0; }

    Clock::duration wireTime(std::size_t bytes) const;

    // Bytes handed to the line at `now` start once it is free and hold it for
    // their wire time. Returns when their last bit is through. `waiting` says
    // the bytes were there when the line fell free (the sender was only late
    // to hand them over), so they follow back to back; otherwise the line
    // stood idle until `now`.
    Clock::time_point occupy(Clock::time_point now, std::size_t bytes, bool waiting = false);
    Clock::time_point freeAt() const { return freeAt_; }

    // How many bytes to hand over at a time: about 10 ms of line.
    std::size_t chunk(std::size_t unpaced) const;

private:
    static constexpr Clock::duration kSlack = std::chrono::milliseconds(20);

    int baud_ = 0;
    Clock::time_point freeAt_{};
};

}  // namespace qx::sim
