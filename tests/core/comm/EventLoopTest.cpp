#include <gtest/gtest.h>

#include "comm/EventLoop.h"
#include "comm/Task.h"

namespace qx {
namespace {

// Only outcomes are checked, never durations: the machine may be slow.
class EventLoopTest : public ::testing::Test {
protected:
    static void count(void* data, cmcTask*) { ++*static_cast<int*>(data); }

    EventLoop loop;
    TimerHostScope scope{loop};
    TaskPtr task = cmcTask::create();
    int calls = 0;
};

TEST_F(EventLoopTest, RunsTimersUntilThePredicateHolds) {
    task->setCallback(&count, &calls);
    task->setInterval(1);
    EXPECT_TRUE(loop.runUntil([&] { return calls >= 3; }, 60000));
    EXPECT_EQ(calls, 3);
}

TEST_F(EventLoopTest, EndsAtTheTimeLimitOrWhenNothingCanHappen) {
    EXPECT_FALSE(loop.runUntil([] { return false; }));
    EXPECT_FALSE(loop.runUntil([] { return false; }, 2));
    task->setInterval(1);
    EXPECT_FALSE(loop.runUntil([] { return false; }, 2));
}

TEST_F(EventLoopTest, QuitEndsTheInnermostLoopAndNestingDoesNotReenter) {
    struct State {
        EventLoop* loop;
        int calls = 0;
        bool nestedResult = true;
    } state{&loop};
    task->setCallback(
        [](void* data, cmcTask*) {
            auto* s = static_cast<State*>(data);
            if (++s->calls > 1) return;
            // A nested loop in which this task's timer fires but its callback
            // is not re-entered; a second task ends the nested loop.
            TaskPtr quitter = cmcTask::create();
            quitter->setCallback([](void* l, cmcTask*) { static_cast<EventLoop*>(l)->quit(); },
                                 s->loop);
            quitter->setInterval(5);
            s->nestedResult = s->loop->runUntil([] { return false; }, 60000);
        },
        &state);
    task->setInterval(1);
    EXPECT_TRUE(loop.runUntil([&] { return state.calls >= 2; }, 60000));
    EXPECT_FALSE(state.nestedResult);
    EXPECT_EQ(state.calls, 2);
}

}  // namespace
}  // namespace qx
