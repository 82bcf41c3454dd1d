/*
 * Calls its callback once kDelayMs have passed without another restart, using one timer task that
 * is created on the first restart and turned off when it fires.
 */
#include "sheets/DelayedCheck.h"

#include "comm/TimerHost.h"

namespace qx {

void DelayedCheck::restart() {
    if (!TimerHost::installed()) return;
    if (!task_) {
        task_ = cmcTask::create();
        task_->setCallback(&DelayedCheck::onTick, this);
    }
    pending_ = true;
    task_->setInterval(kDelayMs);  // a running wait starts over
}

void DelayedCheck::onTick(void* self, cmcTask* task) {
    auto* check = static_cast<DelayedCheck*>(self);
    task->setInterval(-1);
    check->pending_ = false;
    if (check->expired_) check->expired_();
}

}  // namespace qx
