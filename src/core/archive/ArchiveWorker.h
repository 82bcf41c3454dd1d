#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "archive/ArchiveLocation.h"
#include "archive/Spool.h"
#include "archive/Store.h"

namespace qx {

class StopSignal;

// The thread that owns a bench's connection to its archive. Whatever may
// wait on a server (opening it, every statement, sending the spool) runs
// here, so that the loop driving the radios never does: it posts requests
// and looks for their end without ever waiting for one.
//
// A request moves Queued -> Running -> Done on this thread; the loop may
// abandon it at any point before Done (its deadline passed), and an
// abandoned request is then either never run or, when it was running
// already, handed to its `late` step, which undoes what the loop no longer
// wants (a lock nobody holds, a job nobody writes).
class ArchiveWorker {
public:
    class Request {
    public:
        virtual ~Request() = default;

        // The loop gave up on it: true when it had not ended yet, so that
        // from now on the worker never reports it done.
        bool abandon();
        bool done() const { return state_.load(std::memory_order_acquire) == kDone; }
        bool abandoned() const { return state_.load(std::memory_order_acquire) == kAbandoned; }

    protected:
        friend class ArchiveWorker;
        // On the worker, with the open store, or none and why not. The
        // status of the store's answer, so that a connection lost is seen.
        virtual ArchiveStatus run(Store* store, const ArchiveStatus& unavailable) = 0;
        // On the worker, after run(), when the loop gave up meanwhile.
        virtual void late(Store*) {}

    private:
        enum State { kQueued, kRunning, kDone, kAbandoned };
        std::atomic<int> state_{kQueued};
    };

    // `spoolPath`: the spool the loop adds to while the archive is away,
    // sent from here whenever the archive is reached.
    ArchiveWorker(ArchiveLocation location, std::string spoolPath,
                  std::chrono::milliseconds retryAfter);
    // Stops whatever waits on the server and ends the thread; requests not
    // run are dropped (the loop keeps what must not be lost).
    ~ArchiveWorker();
    ArchiveWorker(const ArchiveWorker&) = delete;
    ArchiveWorker& operator=(const ArchiveWorker&) = delete;

    void post(std::shared_ptr<Request> request);
    // The next request opens the archive even if it failed a moment ago.
    void tryAgain();
    // The loop added to the spool: it is sent the next time the archive is
    // reached.
    void spoolGrew() { spoolDirty_.store(true, std::memory_order_release); }
    // Requests ended here so far, for a loop that waits on progress.
    std::uint64_t ended() const { return ended_.load(std::memory_order_acquire); }

private:
    void work();
    Store* open(ArchiveStatus& why);
    void sendSpool();
    void lost(const ArchiveStatus& why);

    using Clock = std::chrono::steady_clock;

    const ArchiveLocation location_;
    const std::chrono::milliseconds retryAfter_;
    std::shared_ptr<StopSignal> stop_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Request>> queue_;
    bool ending_ = false;
    bool retryNow_ = false;

    // The worker thread's own.
    Spool spool_;
    std::unique_ptr<Store> store_;
    Clock::time_point retryAt_{};
    ArchiveStatus lastFailure_;

    std::atomic<bool> spoolDirty_{true};
    std::atomic<std::uint64_t> ended_{0};
    std::thread thread_;
};

}  // namespace qx
