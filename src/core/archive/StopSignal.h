#pragma once

#include <atomic>

namespace qx {

// A stop that reaches a store's work from another thread: once stopped, a
// connection being made and every statement in progress or to come fails at
// once as unreachable, so that a thread waiting on a server that does not
// answer can be ended without waiting for it.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Safe from any thread, any number of times.
    void stop();
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }
    // Readable once stopped, for poll() beside a connection's socket.
    int fd() const { return fd_; }

private:
    std::atomic<bool> stopped_{false};
    int fd_ = -1;
};

}  // namespace qx
