#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

#include "comm/Task.h"

namespace qx {

// One message as listeners see it. The bus owns it; the data is the bus's own
// copy of the sender's bytes.
class BusMessage {
public:
    enum Mode : std::uint8_t { Queued = 0, Immediate = 1, Query = 2 };

    std::uint8_t type() const { return type_; }
    std::uint8_t mode() const { return mode_; }
    std::int32_t first() const { return first_; }
    std::int32_t second() const { return second_; }
    // Null when the message carries no data.
    const std::uint8_t* data() const { return data_.empty() ? nullptr : data_.data(); }
    std::int32_t dataLength() const { return static_cast<std::int32_t>(data_.size()); }
    // The data up to its first zero byte (a text is sent with its zero).
    std::string_view text() const;

private:
    friend class cmcEvMan;

    std::uint8_t type_ = 0;
    std::uint8_t mode_ = Queued;
    std::int32_t first_ = 0;
    std::int32_t second_ = 0;
    std::vector<std::uint8_t> data_;
    bool delivered_ = false;
    bool new_ = false;
};

// One answer to a query. Replies form a chain in the order the listeners
// answered; the chain belongs to the bus.
class cmcEvAns {
public:
    cmcEvAns() = default;
    ~cmcEvAns();
    cmcEvAns(const cmcEvAns&) = delete;
    cmcEvAns& operator=(const cmcEvAns&) = delete;

    std::int32_t first() const { return first_; }
    std::int32_t second() const { return second_; }
    const std::uint8_t* data() const { return data_.empty() ? nullptr : data_.data(); }
    std::int32_t dataLength() const { return static_cast<std::int32_t>(data_.size()); }
    const cmcEvAns* next() const { return next_.get(); }

private:
    friend class cmcEvMan;

    std::int32_t first_ = 0;
    std::int32_t second_ = 0;
    std::vector<std::uint8_t> data_;
    std::unique_ptr<cmcEvAns> next_;
};

// The application-wide notification bus. Windows, sheets and the controller
// tell each other about changes through numbered messages instead of holding
// references to each other. Everything runs on the UI thread; posted messages
// go out from the bus's own 10 ms task.
class cmcEvMan {
public:
    using Listener = void (*)(void* context, const BusMessage& message);

    // Needs a timer host; the bus ticks every 10 ms while it holds messages.
    cmcEvMan();
    ~cmcEvMan();
    cmcEvMan(const cmcEvMan&) = delete;
    cmcEvMan& operator=(const cmcEvMan&) = delete;

    // The new entry receives messages before all earlier ones; an entry with
    // the same callback and context is removed first. A null callback is ignored.
    void registerListener(Listener callback, void* context);
    // Safe from inside any listener: entries are only marked, and freed by a
    // later tick.
    void unregisterListener(Listener callback, void* context);

    // Delivered at the next tick. A message posted during a tick waits for the one after.
    void post(std::uint8_t type, std::int32_t first = 0, std::int32_t second = 0);
    void postText(std::uint8_t type, std::int32_t first, std::int32_t second,
                  std::string_view text);
    void postData(std::uint8_t type, const void* data, std::int32_t length);

    // Delivered before the call returns.
    void send(std::uint8_t type, std::int32_t first = 0, std::int32_t second = 0);
    void sendText(std::uint8_t type, std::int32_t first, std::int32_t second,
                  std::string_view text);

    // Delivered at once; returns the first reply or null when nobody replied.
    // The chain stays valid until the next query made at the same nesting
    // level (a query from inside a query's listener is one level deeper).
    const cmcEvAns* query(std::uint8_t type, std::int32_t first = 0, std::int32_t second = 0,
                          const void* data = nullptr, std::int32_t length = 0);
    // For a listener handling a query: each call adds one reply. Ignored when
    // no query is being delivered.
    void reply(std::int32_t first, std::int32_t second);
    void replyData(const void* data, std::int32_t length);

    // Observations for tests: listener entries including those marked
    // removed but not yet freed, and messages still in the queue.
    int listenerEntries() const { return static_cast<int>(listeners_.size()); }
    int queuedMessages() const { return static_cast<int>(queue_.size()); }

private:
    struct Entry {
        Listener callback;
        void* context;
        bool removed;
    };
    struct OpenQuery {
        std::unique_ptr<cmcEvAns> head;
        cmcEvAns* tail = nullptr;
    };

    static BusMessage makeMessage(std::uint8_t type, std::uint8_t mode, std::int32_t first,
                                  std::int32_t second, std::vector<std::uint8_t> data);
    static void onTick(void* self, cmcTask* task);
    void tick();
    void wake();
    static constexpr std::int32_t kTickMs = 10;
    void deliver(const BusMessage& message);
    void queueMessage(BusMessage message);
    cmcEvAns* addReply();

    std::list<Entry> listeners_;  // newest first
    std::list<BusMessage> queue_;
    std::vector<OpenQuery> open_;                  // queries being delivered, innermost last
    std::vector<std::unique_ptr<cmcEvAns>> kept_;  // per nesting level: the last query's replies
    int delivering_ = 0;                           // deliveries in progress, nested ones included
    TaskPtr task_;
};

}  // namespace qx
