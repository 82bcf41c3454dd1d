#include "ui/QtTimerHost.h"

#include <QTimerEvent>
#include <chrono>
#include <vector>

namespace qx::ui {

QtTimerHost::QtTimerHost() {
    clock_.start();
}

QtTimerHost::~QtTimerHost() {
    std::vector<cmcTask*> running;
    for (const auto& [id, task] : tasks_) {
        QObject::killTimer(id);
        running.push_back(task);
    }
    tasks_.clear();
    ids_.clear();
    for (cmcTask* task : running)
        lost(task);
}

std::uint32_t QtTimerHost::tickCount() const {
    return static_cast<std::uint32_t>(clock_.elapsed());
}

void QtTimerHost::startTimer(cmcTask* task, std::uint32_t intervalMs) {
    stopTimer(task);
    // Precise: the clone protocol's 10 ms steps must not drift to 5 % slack.
    const int id = QObject::startTimer(std::chrono::milliseconds(intervalMs < 1 ? 1 : intervalMs),
                                       Qt::PreciseTimer);
    if (id == 0) return;
    tasks_[id] = task;
    ids_[task] = id;
}

void QtTimerHost::stopTimer(cmcTask* task) {
    auto it = ids_.find(task);
    if (it == ids_.end()) return;
    QObject::killTimer(it->second);
    tasks_.erase(it->second);
    ids_.erase(it);
}

void QtTimerHost::timerEvent(QTimerEvent* event) {
    auto it = tasks_.find(event->timerId());
    if (it == tasks_.end()) return;
    // The task may be gone when this returns; nothing here touches it after.
    fire(it->second);
}

}  // namespace qx::ui
