/*
 * Exercises the message bus cmcEvMan under a manual clock. Posted messages wait for the bus tick,
 * every 10 clock units in these tests, while sends and queries are delivered at once, newest
 * listener first. Probes log each message as name:type and run a per-test action, so tests can
 * reply, post, send, unregister or run the clock in the middle of a delivery. Queries gather
 * replies into a chain that chain() copies out. Later tests check that listener entries and
 * delivered messages are freed on a later tick, not while a delivery is still running.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/EvMan.h"
#include "comm/ManualClock.h"

namespace qx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Logs "name:type" for every message, then runs the test's action.
struct Probe {
    Probe(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}

    std::string name;
    std::vector<std::string>* log;
    std::function<void(const BusMessage&)> action;

    // Static trampoline the bus calls with the registered context pointer; every probe shares this
    // function, so only the context tells them apart.
    static void call(void* context, const BusMessage& m) {
        auto* p = static_cast<Probe*>(context);
        p->log->push_back(p->name + ":" + std::to_string(m.type()));
        if (p->action) p->action(m);
    }
};

struct Reply {
    std::int32_t first, second;
    Bytes data;
    bool operator==(const Reply&) const = default;
};

// Copies the reply chain by following next() until null, so a null answer gives an empty list.
std::vector<Reply> chain(const cmcEvAns* a) {
    std::vector<Reply> replies;
    for (; a; a = a->next())
        replies.push_back({a->first(), a->second(), Bytes(a->data(), a->data() + a->dataLength())});
    return replies;
}

class EvManTest : public ::testing::Test {
protected:
    void listen(Probe& p) { bus.registerListener(&Probe::call, &p); }
    void forget(Probe& p) { bus.unregisterListener(&Probe::call, &p); }

    ManualClock clock;
    TimerHostScope scope{clock};
    // Read before bus is constructed, since members initialise in order; the difference later
    // shows how many tasks a bus keeps alive.
    int tasksBefore = cmcTask::liveCount();
    cmcEvMan bus;
    std::vector<std::string> log;
    Probe a{"a", &log}, b{"b", &log}, c{"c", &log};
};

TEST_F(EvManTest, MessagesCarryTheirFieldsAndPostedOnesWaitForTheTick) {
    const Bytes three{1, 2, 3};
    struct Case {
        const char* what;
        std::function<void()> call;
        bool queued;
        std::uint8_t type, mode;
        std::int32_t first, second;
        Bytes data;
    } cases[] = {
        {"post", [&] { bus.post(4, 1, 2); }, true, 4, BusMessage::Queued, 1, 2, {}},
        {"post text", [&] { bus.postText(4, 3, 4, "hi"); }, true, 4, 0, 3, 4, {'h', 'i', 0}},
        {"post data", [&] { bus.postData(255, three.data(), 3); }, true, 255, 0, 0, 0, three},
        {"send", [&] { bus.send(6, -1, 7); }, false, 6, BusMessage::Immediate, -1, 7, {}},
        {"send text", [&] { bus.sendText(6, 0, 0, ""); }, false, 6, 1, 0, 0, {0}},
        {"query", [&] { bus.query(12, 5, 6, three.data(), 3); }, false, 12, BusMessage::Query, 5, 6,
         three},
    };
    std::vector<Reply> seen;
    std::vector<int> modes, types;
    a.action = [&](const BusMessage& m) {
        seen.push_back({m.first(), m.second(), Bytes(m.data(), m.data() + m.dataLength())});
        modes.push_back(m.mode());
        types.push_back(m.type());
    };
    listen(a);
    // Text messages carry their terminating zero, so "hi" arrives as three bytes and an empty
    // string as one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        modes.clear();
        types.clear();
        c.call();
        if (c.queued) {
            // Posts wait for the tick: after nine units nothing has arrived, and the tenth
            // delivers the message.
            clock.advance(9);
            EXPECT_TRUE(seen.empty());
            clock.advance(1);
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], (Reply{c.first, c.second, c.data}));
        EXPECT_EQ(modes[0], c.mode);
        EXPECT_EQ(types[0], c.type);
        // If a case ends on tick 10, tickCount() % 10 is 0 and this advances a full 10 to 20, so
        // each post again needs exactly ten units.
        clock.advance(10 - clock.tickCount() % 10);  // next case starts on a tick boundary
    }
    bus.sendText(4, 0, 0, "text");
    // sendText delivers at once and leaves nothing queued.
    EXPECT_EQ(bus.queuedMessages(), 0);
}

TEST_F(EvManTest, AnIdleBusKeepsNoTimer) {
    listen(a);
    // Listening alone starts no timer; only queued work does.
    EXPECT_EQ(clock.timerCount(), 0) << "nothing to deliver";
    bus.post(7);
    EXPECT_EQ(clock.timerCount(), 1);
    clock.advance(10);
    EXPECT_EQ(log, (std::vector<std::string>{"a:7"}));
    EXPECT_EQ(clock.timerCount(), 0) << "delivered, the bus sleeps again";
    forget(a);
    clock.advance(10);
    EXPECT_EQ(bus.listenerEntries(), 0) << "an entry to free wakes it once";
    EXPECT_EQ(clock.timerCount(), 0);
}

TEST_F(EvManTest, MessagePostedFromListenerWaitsForTheNextTick) {
    a.action = [&](const BusMessage& m) {
        if (m.type() == 1) {
            bus.post(2);
            bus.send(3);
        }
    };
    listen(a);
    bus.post(1);
    clock.advance(10);
    // The send made inside the listener is delivered at once, nested in the first delivery, while
    // the post waits for the next tick.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:3"}));
    clock.advance(10);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:3", "a:2"}));
    EXPECT_EQ(bus.queuedMessages(), 0);
}

TEST_F(EvManTest, RegisteringTwiceLeavesOneEntryAtTheFront) {
    listen(a);
    listen(b);
    listen(a);
    // A null callback is not registered: c is never called, and the three entries are b and the
    // old and new entries for a.
    bus.registerListener(nullptr, &c);
    bus.send(1);
    // Re-registering a moves it ahead of b, and a is still called once.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));
    EXPECT_EQ(bus.listenerEntries(), 3);  // the old one is freed by the tick
    clock.advance(10);
    EXPECT_EQ(bus.listenerEntries(), 2);
}

TEST_F(EvManTest, ListenerUnregisteredDuringDeliveryGetsNothingMore) {
    listen(c);
    listen(b);
    listen(a);
    a.action = [&](const BusMessage& m) {
        if (m.type() != 1) return;
        forget(a);
        forget(b);
        bus.send(2);  // same delivery, deeper: neither a nor b
    };
    bus.send(1);
    // Newest first: a, then the nested c:2. The outer delivery then skips the now unregistered b
    // and reaches c.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "c:2", "c:1"}));
    clock.advance(10);
    EXPECT_EQ(bus.listenerEntries(), 1);
    bus.send(1);
    EXPECT_EQ(log.back(), "c:1");
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(EvManTest, QueryCollectsRepliesInDeliveryOrder) {
    struct Answer {
        std::int32_t first, second;
        const char* data;  // replied with reply data when set
    };
    struct Case {
        std::vector<Answer> answers;  // in registration order
        std::vector<Reply> replies;
    } cases[] = {
        {{}, {}},
        {{{7, 70, nullptr}}, {{7, 70, {}}}},
        {{{7, 70, nullptr}, {0, 0, "xy"}}, {{0, 0, {'x', 'y'}}, {7, 70, {}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answers.size());
        cmcEvMan own;
        // One probe more than the answers; it logs but never replies. The vector is sized before
        // any address is registered, so the registered pointers stay valid.
        std::vector<Probe> probes(k.answers.size() + 1, Probe{"p", &log});
        for (std::size_t i = 0; i < probes.size(); ++i) {
            if (i < k.answers.size()) {
                const Answer& ans = k.answers[i];
                probes[i].action = [&own, ans](const BusMessage&) {
                    if (ans.data)
                        own.replyData(ans.data, static_cast<std::int32_t>(std::strlen(ans.data)));
                    else
                        own.reply(ans.first, ans.second);
                };
            }
            own.registerListener(&Probe::call, &probes[i]);
        }
        own.reply(99, 99);  // no query open: ignored
        // Replies come in delivery order, newest listener first, so the last registered probe's
        // reply leads. With no replies the chain is empty.
        EXPECT_EQ(chain(own.query(12)), k.replies);
    }
}

TEST_F(EvManTest, NestedQueryDoesNotDisturbTheOuterReplies) {
    std::vector<Reply> inner;
    c.action = [&](const BusMessage& m) {
        if (m.type() == 12) bus.reply(3, 0);
    };
    b.action = [&](const BusMessage& m) {
        if (m.type() == 13) bus.reply(9, 0);
    };
    a.action = [&](const BusMessage& m) {
        if (m.type() != 12) return;
        // Replies 1 and 2 go to the outer query around the inner one, whose chain holds only b's
        // 9; c replies 3 after a returns.
        bus.reply(1, 0);
        inner = chain(bus.query(13));
        bus.reply(2, 0);
    };
    listen(c);
    listen(b);
    listen(a);
    EXPECT_EQ(chain(bus.query(12)), (std::vector<Reply>{{1, 0, {}}, {2, 0, {}}, {3, 0, {}}}));
    EXPECT_EQ(inner, (std::vector<Reply>{{9, 0, {}}}));
    // The next query at the outer level replaces the chain.
    EXPECT_EQ(chain(bus.query(12)).size(), 3u);
}

TEST_F(EvManTest, DestroyedBusDropsQueuedMessagesUndelivered) {
    auto own = std::make_unique<cmcEvMan>();
    own->registerListener(&Probe::call, &a);
    own->post(1);
    own->postText(2, 0, 0, "queued");
    const Bytes data(100, 0xEE);
    own->postData(3, data.data(), 100);
    // Destroying the bus drops its three queued messages and its task, so advancing the clock
    // afterwards delivers nothing.
    own.reset();
    clock.advance(100);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(cmcTask::liveCount(), tasksBefore + 1);  // only the fixture's bus task
}

// A listener that runs a nested loop (a modal box) during a send or a query:
// the bus ticks inside it, and must free neither the listener entry the outer
// delivery stands on nor anything else until no delivery is in progress.
TEST_F(EvManTest, NestedLoopInListenerFreesNothingTheOuterDeliveryUses) {
    for (bool query : {false, true}) {
        SCOPED_TRACE(query ? "query" : "send");
        cmcEvMan own;
        log.clear();
        a.action = [&](const BusMessage& m) {
            if (m.type() != 12) return;
            own.reply(1, 0);
            own.unregisterListener(&Probe::call, &a);
            // Runs the bus ticks inside the delivery, as a modal loop would: the queued 5 reaches
            // b, but a's entry, already unregistered, is kept.
            clock.advance(30);
            own.reply(2, 0);
        };
        b.action = [&](const BusMessage& m) {
            if (m.type() == 12) own.reply(3, 0);
        };
        own.registerListener(&Probe::call, &b);
        // a is registered last, so it receives 12 first.
        own.registerListener(&Probe::call, &a);
        own.post(5);
        if (query) {
            EXPECT_EQ(chain(own.query(12)),
                      (std::vector<Reply>{{1, 0, {}}, {2, 0, {}}, {3, 0, {}}}));
        } else {
            own.send(12);
        }
        EXPECT_EQ(log, (std::vector<std::string>{"a:12", "b:5", "b:12"}));
        EXPECT_EQ(own.listenerEntries(), 2);
        EXPECT_EQ(own.queuedMessages(), 1);  // delivered, freed later
        clock.advance(10);
        EXPECT_EQ(own.listenerEntries(), 1);
        EXPECT_EQ(own.queuedMessages(), 0);
        EXPECT_EQ(log.size(), 3u);
    }
}

}  // namespace
}  // namespace qx
