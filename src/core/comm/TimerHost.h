#pragma once

#include <cstdint>

namespace qx {

class cmcTask;

// What drives every periodic task: the desktop message loop, the command-line
// tool's loop or a test's manual clock. Core code only ever talks to the
// current host, so it runs the same under each of them.
//
// The contract, which every host passes the same tests for:
// - Inside its callback a task may stop its timer, restart it with another
//   interval, release (delete) itself, start, stop or release other tasks,
//   and run a nested loop of the host (a modal window does).
// - A task's callback is never re-entered: while it runs, a nested loop keeps
//   firing the other tasks but skips this one.
// - A task released inside its own callback is deleted only after the
//   callback has returned, on a later tick.
// - A task stopped or released by another callback does not fire after that
//   call; a task started by one fires after its own interval from then.
// - Due tasks fire in the order of their due times, ties in the order their
//   timers were started.
// - A host going away with timers running idles those tasks and deletes the
//   released ones, since no tick will come for them.
class TimerHost {
public:
    TimerHost() = default;
    virtual ~TimerHost();
    TimerHost(const TimerHost&) = delete;
    TimerHost& operator=(const TimerHost&) = delete;

    // Milliseconds since an arbitrary origin; wraps after about 49 days.
    virtual std::uint32_t tickCount() const = 0;

    // Fires the task's tick every `intervalMs` (at least 1) from now on; a
    // running timer of the task restarts with the new interval.
    virtual void startTimer(cmcTask* task, std::uint32_t intervalMs) = 0;
    // Does nothing when the task has no running timer.
    virtual void stopTimer(cmcTask* task) = 0;

    // The installed host; none installed is a program fault.
    static TimerHost& current();
    static TimerHost* installed();
    // Returns the host installed before. Null uninstalls.
    static TimerHost* install(TimerHost* host);

protected:
    // For implementations: one tick of a due task. The task may be deleted
    // by it, so the host must not touch the task afterwards.
    static void fire(cmcTask* task);
    // For implementations going away with timers still running: the task
    // becomes idle, and a released task is deleted now since no tick will come.
    static void lost(cmcTask* task);
};

// Installs a host for the lifetime of the scope and restores the previous one.
class TimerHostScope {
public:
    explicit TimerHostScope(TimerHost& host) : previous_(TimerHost::install(&host)) {}
    ~TimerHostScope() { TimerHost::install(previous_); }
    TimerHostScope(const TimerHostScope&) = delete;
    TimerHostScope& operator=(const TimerHostScope&) = delete;

private:
    TimerHost* previous_;
};

}  // namespace qx
