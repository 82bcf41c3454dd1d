// The tasks' contract over the core's own hosts: the manual clock of the
// tests and the command-line tool's loop.
#include <gtest/gtest.h>

#include "comm/EventLoop.h"
#include "comm/ManualClock.h"
#include "support/FatalTrap.h"
#include "support/TaskContract.h"

namespace qx {
namespace {

struct ManualHost {
    static constexpr bool kExactTime = true;
    ManualClock host;
    void advance(std::uint32_t ms) { host.advance(ms); }
    // Steps a millisecond at a time until `done`, at most limitMs.
    bool waitFor(const std::function<bool()>& done, int limitMs = 1000) {
        for (int t = 0; t < limitMs && !done(); ++t)
            host.advance(1);
        return done();
    }
    int timerCount() const { return host.timerCount(); }
};

struct LoopHost {
    static constexpr bool kExactTime = false;
    EventLoop host;
    void advance(std::uint32_t ms) { host.runUntil(nullptr, static_cast<std::int32_t>(ms)); }
    bool waitFor(const std::function<bool()>& done, int limitMs = 5000) {
        return host.runUntil(done, limitMs);
    }
    int timerCount() const { return host.timerCount(); }
};

using namespace test;  // the contract suite's generated names
using Hosts = ::testing::Types<ManualHost, LoopHost>;
class HostNames {
public:
    template <class T>
    static std::string GetName(int) {
        return T::kExactTime ? "ManualClock" : "EventLoop";
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(CoreHosts, TaskTest, Hosts, HostNames);

TEST(TimerHostTest, StartingWithoutHostIsFatal) {
    TimerHost* saved = TimerHost::install(nullptr);
    auto task = cmcTask::create();
    EXPECT_FATAL(task->setInterval(10), "No timer host !");
    EXPECT_TRUE(task->idle());
    TimerHost::install(saved);
}

}  // namespace
}  // namespace qx
