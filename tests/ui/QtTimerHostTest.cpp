// The tasks' contract on Qt's event loop, the same suite the core's hosts pass.
#include "ui/QtTimerHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "support/TaskContract.h"

namespace qx::ui {
namespace {

// Adapter that lets the typed contract suite drive a QtTimerHost, with time passed by running Qt's
// event loop rather than by a simulated clock.
struct QtHost {
    // Qt timers fire on wall-clock time, so due times here are not exact.
    static constexpr bool kExactTime = false;
    QtTimerHost host;
    // Runs a local loop until a precise single-shot timer quits it, so host timers due within `ms`
    // get to fire meanwhile.
    void advance(std::uint32_t ms) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Returns done() once more after the loop, so a condition met just as the deadline expires
    // still counts.
    bool waitFor(const std::function<bool()>& done, int limitMs = 5000) {
        QDeadlineTimer deadline(limitMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return done();
    }
    int timerCount() const { return host.timerCount(); }
};

using namespace qx::test;  // the contract suite's generated names
INSTANTIATE_TYPED_TEST_SUITE_P(QtEventLoop, TaskTest, ::testing::Types<QtHost>);

// Arming an interval creates one timer; -1 removes it again.
TEST(QtTimerHost, AnIdleProgramHasNoTimer) {
    QtTimerHost host;
    TimerHostScope scope(host);
    auto task = cmcTask::create();
    task->setInterval(10);
    EXPECT_EQ(host.timerCount(), 1);
    task->setInterval(-1);
    EXPECT_EQ(host.timerCount(), 0);
}

}  // namespace
}  // namespace qx::ui
