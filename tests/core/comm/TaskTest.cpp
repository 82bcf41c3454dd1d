#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "comm/ManualClock.h"
#include "comm/Task.h"
#include "support/FatalTrap.h"

namespace qx {
namespace {

// A task whose callback runs a test's lambda.
struct Probe {
    cmcTaskPtr task = cmcTask::create();
    int calls = 0;
    std::function<void()> action;

    explicit Probe(std::int32_t interval = -1) {
        task->setCallback(&Probe::run, this);
        if (interval >= 0) task->setInterval(interval);
    }
    static void run(void* data, cmcTask*) {
        auto* p = static_cast<Probe*>(data);
        ++p->calls;
        if (p->action) p->action();
    }
};

class TaskTest : public ::testing::Test {
protected:
    cmcManualClock clock;
    cmcTimerHostScope scope{clock};
    int baseline = cmcTask::liveCount();
};

TEST_F(TaskTest, IntervalStartsAtLeastOneMillisecondAndNegativeStops) {
    struct Case {
        std::int32_t ms;
        std::int64_t timer;
    } cases[] = {{-1, -1}, {-500, -1}, {0, 1}, {1, 1}, {25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        Probe p(5);
        p.task->setInterval(c.ms);
        EXPECT_EQ(clock.timerInterval(p.task.get()), c.timer);
        EXPECT_EQ(p.task->idle(), c.timer < 0);
        EXPECT_EQ(p.task->interval(), c.ms);
    }
    clock.advance(1);  // the running ones went by deferred deletion
    EXPECT_EQ(clock.timerCount(), 0);
    EXPECT_EQ(cmcTask::liveCount(), baseline);
}

TEST_F(TaskTest, DetachedTaskTicksNothingAndReleaseOfIdleTaskDeletesAtOnce) {
    Probe p(10);
    p.task->detach();
    clock.advance(100);
    EXPECT_EQ(p.calls, 0);
    EXPECT_TRUE(p.task->idle());
    p.task.reset();
    EXPECT_EQ(cmcTask::liveCount(), baseline);
}

TEST_F(TaskTest, TimersFireInDueOrderTiesInStartOrder) {
    std::string order;
    Probe a(10), b(10), c(5);
    a.action = [&] { order += 'a'; };
    b.action = [&] { order += 'b'; };
    c.action = [&] { order += 'c'; };
    clock.advance(10);
    EXPECT_EQ(order, "cabc");
    EXPECT_EQ(clock.tickCount(), 10u);
}

TEST_F(TaskTest, CallbackRunningNestedLoopIsNotReentered) {
    Probe modal(10), other(10);
    int otherDuringModal = -1;
    modal.action = [&] {
        if (modal.calls == 1) {
            clock.advance(30);  // a modal box: the message loop keeps running
            otherDuringModal = other.calls;
        }
    };
    clock.advance(10);
    EXPECT_EQ(modal.calls, 1);
    EXPECT_EQ(otherDuringModal, 4);  // due at 10, 20, 30 and 40
    EXPECT_EQ(clock.tickCount(), 40u);
    clock.advance(10);
    EXPECT_EQ(modal.calls, 2);
}

TEST_F(TaskTest, ReleaseFromOwnCallbackDeletesOnFirstTickAfterItReturned) {
    // Variants: the callback stopped the timer first (the task is idle when
    // released); the callback runs a nested loop after releasing, in which the
    // task's own timer fires while the callback is still on the stack.
    struct Case {
        bool stopFirst;
        bool nestedLoop;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stopFirst << c.nestedLoop);
        auto* p = new Probe(10);
        int liveAfterRelease = 0;
        p->action = [&] {
            if (c.stopFirst) p->task->setInterval(-1);
            p->task.reset();
            if (c.nestedLoop) clock.advance(5);
            liveAfterRelease = cmcTask::liveCount();
        };
        clock.advance(10);
        EXPECT_EQ(p->calls, 1);
        EXPECT_EQ(liveAfterRelease, baseline + 1);
        EXPECT_EQ(cmcTask::liveCount(), baseline + 1);
        clock.advance(1);
        EXPECT_EQ(cmcTask::liveCount(), baseline);
        EXPECT_EQ(clock.timerCount(), 0);
        EXPECT_EQ(p->calls, 1);
        delete p;
    }
}

TEST_F(TaskTest, TasksChangedDuringFiringAreHonoured) {
    Probe first(10), stopped(10), released(10), started;
    first.action = [&] {
        stopped.task->setInterval(-1);
        released.task.reset();
        started.task->setInterval(3);
    };
    clock.advance(10);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_EQ(released.calls, 0);
    EXPECT_EQ(cmcTask::liveCount(), baseline + 4);
    clock.advance(3);
    EXPECT_EQ(started.calls, 1);
    EXPECT_EQ(released.calls, 0);
    EXPECT_EQ(cmcTask::liveCount(), baseline + 3);
}

TEST_F(TaskTest, HostGoingAwayDeletesReleasedTasksAndIdlesTheOthers) {
    Probe running;
    {
        cmcManualClock inner;
        cmcTimerHostScope innerScope(inner);
        running.task->setInterval(10);
        cmcTask::create()->setInterval(10);  // released at once, deletion pending
        EXPECT_EQ(cmcTask::liveCount(), baseline + 2);
    }
    EXPECT_EQ(cmcTask::liveCount(), baseline + 1);
    EXPECT_TRUE(running.task->idle());
    EXPECT_EQ(&cmcTimerHost::current(), &clock);
}

TEST(TimerHostTest, StartingWithoutHostIsFatal) {
    cmcTimerHost* saved = cmcTimerHost::install(nullptr);
    auto task = cmcTask::create();
    EXPECT_FATAL(task->setInterval(10), "No timer host !");
    EXPECT_TRUE(task->idle());
    cmcTimerHost::install(saved);
}

}  // namespace
}  // namespace qx
