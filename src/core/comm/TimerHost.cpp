#include "comm/TimerHost.h"

#include "comm/Task.h"
#include "common/Fatal.h"

namespace qx {
namespace {

cmcTimerHost*& currentHost() {
    static cmcTimerHost* host = nullptr;
    return host;
}

}  // namespace

cmcTimerHost::~cmcTimerHost() {
    if (currentHost() == this) currentHost() = nullptr;
}

cmcTimerHost& cmcTimerHost::current() {
    cmcTimerHost* host = currentHost();
    if (!host) fatal("No timer host !");
    return *host;
}

cmcTimerHost* cmcTimerHost::installed() {
    return currentHost();
}

cmcTimerHost* cmcTimerHost::install(cmcTimerHost* host) {
    cmcTimerHost* previous = currentHost();
    currentHost() = host;
    return previous;
}

void cmcTimerHost::fire(cmcTask* task) {
    task->tick();
}

void cmcTimerHost::lost(cmcTask* task) {
    task->timerLost();
}

}  // namespace qx
