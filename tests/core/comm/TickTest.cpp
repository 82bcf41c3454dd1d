/*
 * Checks how cmcTick counts down against a ManualClock that TimerHostScope installs as the timer
 * host. In each check the clock is built at a chosen tick, the tick is started, the clock is
 * advanced, and then remaining and running are read. The cases cover a 32-bit tick count that
 * wraps, zero and negative durations, and a tick read after stopping or long after its deadline.
 */
#include <gtest/gtest.h>

#include "comm/ManualClock.h"
#include "comm/Tick.h"

namespace qx {
namespace {

// Each row gives the clock's start, the duration, the advance, and then the expected remaining and
// running. For example, starting at 0xFFFFFFF0 with 100 ms and advancing 50 passes zero, yet
// remaining is still 100 - 50 = 50.
TEST(TickTest, RemainingCountsDownAndStopsAtTheDeadline) {
    struct Case {
        std::uint32_t startTick;
        std::int32_t duration;
        std::uint32_t advance;
        std::int32_t remaining;
        bool running;
    } cases[] = {
        {0, 100, 0, 100, true},
        {0, 100, 99, 1, true},
        {0, 100, 100, 0, false},
        {0, 100, 5000, 0, false},
        {0xFFFFFFF0u, 100, 50, 50, true},  // the tick count wraps meanwhile
        {0xFFFFFFF0u, 100, 100, 0, false},
        {1000, 0, 0, 0, false},
        {1000, -5, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startTick << " " << c.duration << " " << c.advance);
        ManualClock clock(c.startTick);
        TimerHostScope scope(clock);
        cmcTick tick;
        tick.start(c.duration);
        clock.advance(c.advance);
        EXPECT_EQ(tick.remaining(), c.remaining);
        EXPECT_EQ(tick.running(), c.running);
    }
}

TEST(TickTest, NotRunningGivesZeroEvenLaterOrStopped) {
    ManualClock clock;
    TimerHostScope scope(clock);
    cmcTick tick;
    EXPECT_EQ(tick.remaining(), 0);
    tick.start(10);
    clock.advance(10);
    EXPECT_EQ(tick.remaining(), 0);
    // Advancing almost a whole 32-bit cycle after expiry must not bring the tick back to life.
    clock.advance(0xFFFFFFF0u);  // the elapsed count would look small again
    EXPECT_EQ(tick.remaining(), 0);
    tick.start(10);
    tick.stop();
    EXPECT_EQ(tick.remaining(), 0);
}

}  // namespace
}  // namespace qx
