#include "archive/ArchiveWorker.h"

#include "archive/StopSignal.h"

namespace qx {

bool ArchiveWorker::Request::abandon() {
    int seen = state_.load(std::memory_order_acquire);
    while (seen == kQueued || seen == kRunning)
        if (state_.compare_exchange_weak(seen, kAbandoned, std::memory_order_acq_rel)) return true;
    return false;
}

ArchiveWorker::ArchiveWorker(ArchiveLocation location, std::string spoolPath,
                             std::chrono::milliseconds retryAfter)
    : location_(std::move(location)),
      retryAfter_(retryAfter),
      stop_(std::make_shared<StopSignal>()),
      spool_(std::move(spoolPath), location_),
      thread_([this] { work(); }) {}

ArchiveWorker::~ArchiveWorker() {
    {
        std::lock_guard guard(mutex_);
        ending_ = true;
    }
    // A statement waiting on a server that does not answer ends now.
    stop_->stop();
    wake_.notify_all();
    thread_.join();
}

void ArchiveWorker::post(std::shared_ptr<Request> request) {
    {
        std::lock_guard guard(mutex_);
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void ArchiveWorker::tryAgain() {
    {
        std::lock_guard guard(mutex_);
        retryNow_ = true;
    }
    wake_.notify_one();
}

void ArchiveWorker::work() {
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            if (ending_) break;
            request = std::move(queue_.front());
            queue_.pop_front();
            if (std::exchange(retryNow_, false)) retryAt_ = {};
        }
        int expected = Request::kQueued;
        if (!request->state_.compare_exchange_strong(expected, Request::kRunning,
                                                     std::memory_order_acq_rel))
            continue;  // abandoned before it ran: the loop took care of it
        ArchiveStatus why;
        Store* store = open(why);
        // What waited in the spool goes first, so that the archive takes the
        // bench's records in the order they were made.
        if (store && spoolDirty_.load(std::memory_order_acquire)) {
            sendSpool();
            store = open(why);
        }
        const ArchiveStatus answered = request->run(store, why);
        expected = Request::kRunning;
        if (!request->state_.compare_exchange_strong(expected, Request::kDone,
                                                     std::memory_order_acq_rel))
            request->late(store_.get());
        ended_.fetch_add(1, std::memory_order_acq_rel);
        if (answered.failure == ArchiveFailure::Unreachable && store_) lost(answered);
    }
    // Whatever a request left holding is released on its own connection,
    // before that goes.
    store_.reset();
}

Store* ArchiveWorker::open(ArchiveStatus& why) {
    if (store_) return store_.get();
    if (Clock::now() < retryAt_) {
        why = lastFailure_;
        return nullptr;
    }
    auto opened = openStore(location_, OpenFor::Recording, stop_);
    if (!opened) {
        lastFailure_ = opened.status;
        retryAt_ = Clock::now() + retryAfter_;
        why = lastFailure_;
        return nullptr;
    }
    store_ = std::move(opened.value);
    spoolDirty_.store(true, std::memory_order_release);
    return store_.get();
}

void ArchiveWorker::sendSpool() {
    // Cleared first: a record the loop spools while this runs is sent the
    // next time.
    spoolDirty_.store(false, std::memory_order_release);
    const Archived<SyncCount> sent = spool_.sendTo(*store_);
    if (!sent) {
        spoolDirty_.store(true, std::memory_order_release);
        if (sent.status.failure == ArchiveFailure::Unreachable) lost(sent.status);
    }
}

void ArchiveWorker::lost(const ArchiveStatus& why) {
    // Opened afresh, after a while: a server that went away is not asked
    // again at every record.
    store_.reset();
    lastFailure_ = why;
    retryAt_ = Clock::now() + retryAfter_;
}

}  // namespace qx
