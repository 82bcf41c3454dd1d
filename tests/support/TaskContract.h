// The contract every timer host keeps with the tasks it drives, as one typed
// test suite. Each host's tests instantiate it with an adapter:
//
//   struct Host {
//       static constexpr bool kExactTime;  // time moves only when advanced
//       HostClass host;                     // the TimerHost
//       void advance(std::uint32_t ms);     // let ms of the host's time pass
//       bool waitFor(const std::function<bool()>& done, int limitMs = ...);
//       int timerCount() const;             // timers running now
//   };
//
// A host in real time cannot promise exact counts on a busy machine, so its
// cases wait for what they expect instead of counting milliseconds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "comm/Task.h"
#include "comm/TimerHost.h"

namespace qx::test {

// A task whose callback runs a test's lambda.
struct Probe {
    TaskPtr task = cmcTask::create();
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

template <class Host>
class TaskTest : public ::testing::Test {
protected:
    Host clock;
    TimerHostScope scope{clock.host};
    int baseline = cmcTask::liveCount();

    bool settled() {
        return clock.waitFor([&] { return cmcTask::liveCount() == baseline; });
    }
};

TYPED_TEST_SUITE_P(TaskTest);

TYPED_TEST_P(TaskTest, IntervalStartsAtLeastOneMillisecondAndNegativeStops) {
    struct Case {
        std::int32_t ms;
        std::int64_t timer;
    } cases[] = {{-1, -1}, {-500, -1}, {0, 1}, {1, 1}, {25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        Probe p(5);
        p.task->setInterval(c.ms);
        if constexpr (TypeParam::kExactTime) {
            EXPECT_EQ(this->clock.host.timerInterval(p.task.get()), c.timer);
        }
        EXPECT_EQ(p.task->idle(), c.timer < 0);
        EXPECT_EQ(p.task->interval(), c.ms);
    }
    EXPECT_TRUE(this->settled()) << "the running ones go by deferred deletion";
    EXPECT_EQ(this->clock.timerCount(), 0);
}

TYPED_TEST_P(TaskTest, DetachedTaskTicksNothingAndReleaseOfIdleTaskDeletesAtOnce) {
    Probe p(10);
    p.task->detach();
    this->clock.advance(30);
    EXPECT_EQ(p.calls, 0);
    EXPECT_TRUE(p.task->idle());
    p.task.reset();
    EXPECT_EQ(cmcTask::liveCount(), this->baseline);
}

TYPED_TEST_P(TaskTest, TimersFireInDueOrderTiesInStartOrder) {
    std::string order;
    Probe a(10), b(10), c(5);
    a.action = [&] { order += 'a'; };
    b.action = [&] { order += 'b'; };
    c.action = [&] { order += 'c'; };
    if constexpr (TypeParam::kExactTime) {
        this->clock.advance(10);
        EXPECT_EQ(order, "cabc");
        EXPECT_EQ(this->clock.host.tickCount(), 10u);
    } else {
        ASSERT_TRUE(this->clock.waitFor([&] { return order.size() >= 3; }));
        EXPECT_EQ(order.substr(0, 3), "cab");
    }
}

TYPED_TEST_P(TaskTest, CallbackRunningNestedLoopIsNotReentered) {
    Probe modal(10), other(10);
    int otherDuringModal = -1;
    int modalCallsInside = -1;
    modal.action = [&] {
        if (modal.calls == 1) {
            this->clock.advance(30);  // a modal box: the message loop keeps running
            otherDuringModal = other.calls;
            modalCallsInside = modal.calls;
        }
    };
    ASSERT_TRUE(this->clock.waitFor([&] { return otherDuringModal >= 0; }));
    EXPECT_EQ(modalCallsInside, 1);
    if constexpr (TypeParam::kExactTime) {
        EXPECT_EQ(otherDuringModal, 4);  // due at 10, 20, 30 and 40
        EXPECT_EQ(this->clock.host.tickCount(), 40u);
    } else {
        EXPECT_GE(otherDuringModal, 2);
    }
    EXPECT_TRUE(this->clock.waitFor([&] { return modal.calls == 2; }));
}

TYPED_TEST_P(TaskTest, ReleaseFromOwnCallbackDeletesOnlyAfterItReturned) {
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
            if (c.nestedLoop) this->clock.advance(5);
            liveAfterRelease = cmcTask::liveCount();
        };
        ASSERT_TRUE(this->clock.waitFor([&] { return p->calls == 1; }));
        EXPECT_EQ(liveAfterRelease, this->baseline + 1);
        EXPECT_TRUE(this->settled());
        EXPECT_EQ(this->clock.timerCount(), 0);
        EXPECT_EQ(p->calls, 1);
        delete p;
    }
}

TYPED_TEST_P(TaskTest, TasksChangedDuringFiringAreHonoured) {
    Probe first(10), stopped(20), released(20), started;
    first.action = [&] {
        if (first.calls > 1) return;
        stopped.task->setInterval(-1);
        released.task.reset();
        started.task->setInterval(3);
    };
    ASSERT_TRUE(this->clock.waitFor([&] { return started.calls >= 1; }));
    first.task->setInterval(-1);
    this->clock.advance(30);
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_EQ(released.calls, 0);
    EXPECT_EQ(cmcTask::liveCount(), this->baseline + 3) << "the released one is gone";
}

TYPED_TEST_P(TaskTest, HostGoingAwayDeletesReleasedTasksAndIdlesTheOthers) {
    Probe running;
    {
        TypeParam inner;
        TimerHostScope innerScope(inner.host);
        running.task->setInterval(10);
        cmcTask::create()->setInterval(10);  // released at once, deletion pending
        EXPECT_EQ(cmcTask::liveCount(), this->baseline + 2);
    }
    EXPECT_EQ(cmcTask::liveCount(), this->baseline + 1);
    EXPECT_TRUE(running.task->idle());
    EXPECT_EQ(&TimerHost::current(), &this->clock.host);
}

REGISTER_TYPED_TEST_SUITE_P(TaskTest, IntervalStartsAtLeastOneMillisecondAndNegativeStops,
                            DetachedTaskTicksNothingAndReleaseOfIdleTaskDeletesAtOnce,
                            TimersFireInDueOrderTiesInStartOrder,
                            CallbackRunningNestedLoopIsNotReentered,
                            ReleaseFromOwnCallbackDeletesOnlyAfterItReturned,
                            TasksChangedDuringFiringAreHonoured,
                            HostGoingAwayDeletesReleasedTasksAndIdlesTheOthers);

}  // namespace qx::test
