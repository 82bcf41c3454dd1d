#pragma once

#include <cstdint>
#include <memory>

namespace qx {

class cmcTask;
class TimerHost;

// Owners hold a task through this handle: dropping it releases the task, which
// may outlive the handle for one tick when its timer is running.
struct TaskRelease {
    void operator()(cmcTask* task) const;
};
using TaskPtr = std::unique_ptr<cmcTask, TaskRelease>;

// A periodic timer of the current host that calls back on the UI thread. The
// callback is never re-entered, even when it runs a nested loop (a modal box)
// in which the timer keeps firing, and the task may be released from inside
// its own callback.
class cmcTask {
public:
    using Callback = void (*)(void* data, cmcTask* task);

    // Stopped, no callback.
    static TaskPtr create();

    cmcTask(const cmcTask&) = delete;
    cmcTask& operator=(const cmcTask&) = delete;

    void setCallback(Callback callback, void* data);
    // ms < 0 stops; otherwise ticks every max(ms, 1) ms.
    void setInterval(std::int32_t ms);
    // Clears the callback and stops.
    void detach();
    // Deletes the task now when idle; otherwise it deletes itself on a later
    // tick. The task must not be used afterwards.
    void release();

    std::int32_t interval() const { return interval_; }
    bool idle() const { return idle_; }
    bool inCallback() const { return inCallback_; }
    bool deletePending() const { return deletePending_; }

    // Tasks alive in the process; lets tests see deferred deletion happen.
    static int liveCount();

private:
    friend class TimerHost;

    cmcTask();
    ~cmcTask();

    void tick();
    void timerLost();

    Callback callback_ = nullptr;
    void* data_ = nullptr;
    std::int32_t interval_ = -1;
    bool inCallback_ = false;
    bool deletePending_ = false;
    bool idle_ = true;
    TimerHost* host_ = nullptr;  // the host the timer runs on
};

inline void TaskRelease::operator()(cmcTask* task) const {
    task->release();
}

}  // namespace qx
