#include "comm/EvMan.h"

#include <utility>

namespace qx {
namespace {

std::vector<std::uint8_t> copyBytes(const void* data, std::int32_t length) {
    if (!data || length <= 0) return {};
    auto bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

std::vector<std::uint8_t> copyText(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

}  // namespace

std::string_view BusMessage::text() const {
    std::string_view all(reinterpret_cast<const char*>(data_.data()), data_.size());
    return all.substr(0, all.find('\0'));
}

cmcEvAns::~cmcEvAns() {
    // Unlinked one by one so that a long chain does not recurse deeply.
    std::unique_ptr<cmcEvAns> rest = std::move(next_);
    while (rest)
        rest = std::move(rest->next_);
}

cmcEvMan::cmcEvMan() : task_(cmcTask::create()) {
    task_->setCallback(&cmcEvMan::onTick, this);
}

void cmcEvMan::wake() {
    // The bus ticks only while it has something to deliver or to free, so
    // that an idle program wakes for nothing.
    if (task_->idle()) task_->setInterval(kTickMs);
}

cmcEvMan::~cmcEvMan() {
    // The task goes first so that no tick can reach the bus while it is torn down.
    task_.reset();
}

void cmcEvMan::registerListener(Listener callback, void* context) {
    if (!callback) return;
    unregisterListener(callback, context);
    listeners_.push_front(Entry{callback, context, false});
}

void cmcEvMan::unregisterListener(Listener callback, void* context) {
    for (Entry& e : listeners_)
        if (e.callback == callback && e.context == context) {
            e.removed = true;
            wake();
        }
}

void cmcEvMan::queueMessage(BusMessage message) {
    message.new_ = true;
    message.delivered_ = false;
    queue_.push_back(std::move(message));
    wake();
}

void cmcEvMan::post(std::uint8_t type, std::int32_t first, std::int32_t second) {
    queueMessage(makeMessage(type, BusMessage::Queued, first, second, {}));
}

void cmcEvMan::postText(std::uint8_t type, std::int32_t first, std::int32_t second,
                        std::string_view text) {
    queueMessage(makeMessage(type, BusMessage::Queued, first, second, copyText(text)));
}

void cmcEvMan::postData(std::uint8_t type, const void* data, std::int32_t length) {
    queueMessage(makeMessage(type, BusMessage::Queued, 0, 0, copyBytes(data, length)));
}

void cmcEvMan::send(std::uint8_t type, std::int32_t first, std::int32_t second) {
    deliver(makeMessage(type, BusMessage::Immediate, first, second, {}));
}

void cmcEvMan::sendText(std::uint8_t type, std::int32_t first, std::int32_t second,
                        std::string_view text) {
    deliver(makeMessage(type, BusMessage::Immediate, first, second, copyText(text)));
}

const cmcEvAns* cmcEvMan::query(std::uint8_t type, std::int32_t first, std::int32_t second,
                                const void* data, std::int32_t length) {
    const std::size_t level = open_.size();
    if (kept_.size() <= level) kept_.resize(level + 1);
    kept_[level].reset();

    BusMessage message =
        makeMessage(type, BusMessage::Query, first, second, copyBytes(data, length));
    open_.emplace_back();
    struct Close {
        std::vector<OpenQuery>& open;
        ~Close() { open.pop_back(); }
    };
    std::unique_ptr<cmcEvAns> replies;
    {
        Close close{open_};
        deliver(message);
        replies = std::move(open_.back().head);
    }
    // A nested query may have grown kept_ meanwhile; index, do not hold on.
    kept_[level] = std::move(replies);
    return kept_[level].get();
}

cmcEvAns* cmcEvMan::addReply() {
    if (open_.empty()) return nullptr;
    OpenQuery& q = open_.back();
    auto answer = std::make_unique<cmcEvAns>();
    cmcEvAns* added = answer.get();
    if (q.tail)
        q.tail->next_ = std::move(answer);
    else
        q.head = std::move(answer);
    q.tail = added;
    return added;
}

void cmcEvMan::reply(std::int32_t first, std::int32_t second) {
    if (cmcEvAns* a = addReply()) {
        a->first_ = first;
        a->second_ = second;
    }
}

void cmcEvMan::replyData(const void* data, std::int32_t length) {
    if (cmcEvAns* a = addReply()) a->data_ = copyBytes(data, length);
}

void cmcEvMan::deliver(const BusMessage& message) {
    struct Depth {
        int& n;
        ~Depth() { --n; }
    } depth{delivering_};
    ++delivering_;
    // Entries registered meanwhile go in at the front, behind this walk; none
    // is unlinked while any walk is in progress.
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (!it->removed) it->callback(it->context, message);
}

void cmcEvMan::onTick(void* self, cmcTask*) {
    static_cast<cmcEvMan*>(self)->tick();
}

void cmcEvMan::tick() {
    for (BusMessage& m : queue_)
        m.new_ = false;
    // Messages posted by listeners during this walk are appended as new and wait.
    for (BusMessage& m : queue_) {
        if (m.delivered_ || m.new_) continue;
        m.delivered_ = true;
        deliver(m);
    }
    // A listener of a send or query may be running a nested loop that ticks
    // the bus; the outer walk still stands on these entries and messages, so
    // freeing waits for a tick outside any delivery.
    if (delivering_ > 0) return;
    queue_.remove_if([](const BusMessage& m) { return m.delivered_; });
    listeners_.remove_if([](const Entry& e) { return e.removed; });
    if (queue_.empty()) task_->setInterval(-1);
}

BusMessage cmcEvMan::makeMessage(std::uint8_t type, std::uint8_t mode, std::int32_t first,
                                 std::int32_t second, std::vector<std::uint8_t> data) {
    BusMessage m;
    m.type_ = type;
    m.mode_ = mode;
    m.first_ = first;
    m.second_ = second;
    m.data_ = std::move(data);
    return m;
}

}  // namespace qx
