#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <unordered_map>

#include "comm/TimerHost.h"

namespace qx::ui {

// The core's tasks on Qt's event loop: one Qt timer per running task, so an
// idle program has no timer at all. A modal dialog's loop keeps them firing,
// as the tasks expect.
class QtTimerHost final : public QObject, public TimerHost {
public:
    QtTimerHost();
    ~QtTimerHost() override;

    std::uint32_t tickCount() const override;
    void startTimer(cmcTask* task, std::uint32_t intervalMs) override;
    void stopTimer(cmcTask* task) override;

    int timerCount() const { return static_cast<int>(tasks_.size()); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QElapsedTimer clock_;
    std::unordered_map<int, cmcTask*> tasks_;  // by Qt timer id
    std::unordered_map<cmcTask*, int> ids_;
};

}  // namespace qx::ui
