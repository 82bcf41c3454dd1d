#include "comm/Task.h"

#include <algorithm>

#include "comm/TimerHost.h"

namespace qx {
namespace {

int& live() {
    static int count = 0;
    return count;
}

}  // namespace

cmcTask::cmcTask() {
    ++live();
}

cmcTask::~cmcTask() {
    if (host_) host_->stopTimer(this);
    --live();
}

TaskPtr cmcTask::create() {
    return TaskPtr(new cmcTask);
}

int cmcTask::liveCount() {
    return live();
}

void cmcTask::setCallback(Callback callback, void* data) {
    if (deletePending_) return;
    callback_ = callback;
    data_ = data;
}

void cmcTask::setInterval(std::int32_t ms) {
    // A released task keeps its 1 ms timer until it has deleted itself.
    if (deletePending_) return;
    interval_ = ms;
    if (ms < 0) {
        if (host_) host_->stopTimer(this);
        host_ = nullptr;
        idle_ = true;
        return;
    }
    TimerHost& host = TimerHost::current();
    if (host_ && host_ != &host) host_->stopTimer(this);
    host_ = &host;
    host.startTimer(this, static_cast<std::uint32_t>(std::max(ms, 1)));
    idle_ = false;
}

void cmcTask::detach() {
    if (deletePending_) return;
    callback_ = nullptr;
    data_ = nullptr;
    setInterval(-1);
}

void cmcTask::release() {
    if (deletePending_) return;
    // An idle task released from its own callback (which stopped the timer
    // first) must not vanish under that callback either.
    if (idle_ && !inCallback_) {
        delete this;
        return;
    }
    callback_ = nullptr;
    data_ = nullptr;
    deletePending_ = true;
    interval_ = 1;
    TimerHost* host = host_ ? host_ : &TimerHost::current();
    host_ = host;
    idle_ = false;
    host->startTimer(this, 1);
}

void cmcTask::tick() {
    // The in-callback check comes first: a nested loop inside the callback
    // ticks this task too, and deleting it there would free it under the
    // running callback.
    if (inCallback_) return;
    if (deletePending_) {
        delete this;
        return;
    }
    if (!callback_) return;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inCallback_};
    inCallback_ = true;
    callback_(data_, this);
}

void cmcTask::timerLost() {
    host_ = nullptr;
    idle_ = true;
    if (deletePending_ && !inCallback_) delete this;
}

}  // namespace qx
