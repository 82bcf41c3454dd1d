/*
 * Holds the one process-wide installed host, which current, installed and install read and swap.
 * Through fire and lost, it also lets host implementations reach a task's private tick and
 * timerLost.
 */
#include "comm/TimerHost.h"

#include "comm/Task.h"
#include "common/Fatal.h"

namespace qx {
namespace {

TimerHost*& currentHost() {
    static TimerHost* host = nullptr;
    return host;
}

}  // namespace

TimerHost::~TimerHost() {
    // An installed host that is destroyed uninstalls itself.
    if (currentHost() == this) currentHost() = nullptr;
}

TimerHost& TimerHost::current() {
    TimerHost* host = currentHost();
    if (!host) fatal("No timer host !");
    return *host;
}

TimerHost* TimerHost::installed() {
    return currentHost();
}

TimerHost* TimerHost::install(TimerHost* host) {
    TimerHost* previous = currentHost();
    currentHost() = host;
    return previous;
}

void TimerHost::fire(cmcTask* task) {
    task->tick();
}

void TimerHost::lost(cmcTask* task) {
    task->timerLost();
}

}  // namespace qx
