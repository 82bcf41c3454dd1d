#include "archive/StopSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace qx {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void StopSignal::stop() {
    if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
    const std::uint64_t one = 1;
    // The counter stays readable; nothing reads it back.
    if (fd_ >= 0) [[maybe_unused]]
        const ssize_t n = ::write(fd_, &one, sizeof one);
}

}  // namespace qx
