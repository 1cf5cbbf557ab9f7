/*
 * Builds delayed and blocking calls on the two submissions a queue provides. A blocking call
 * shares a SyncCall with the task it submits and sleeps until the task's ticket reports that the
 * work ran, threw or was dropped.
 */
#include "Platform/Dispatch/DispatchQueue.h"

#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "Platform/Dispatch/DispatchError.h"

namespace halvex {
namespace {

/// What a waiting `sync` learns about its work.
struct SyncCall {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
    std::exception_ptr error;

    void finish(bool didRun, std::exception_ptr thrown) {
        std::lock_guard lock(mutex);
        // The first report stands: the ticket's destructor reports "not run" even after a run, and
        // must not overwrite its result.
        if (finished) return;
        finished = true;
        ran = didRun;
        error = std::move(thrown);
        done.notify_all();
    }
};

/// Travels with the submitted task; if the queue drops the task unrun, its
/// destruction releases the waiting caller instead of leaving it blocked.
class SyncTicket {
public:
    explicit SyncTicket(std::shared_ptr<SyncCall> call) : call_(std::move(call)) {}
    ~SyncTicket() { call_->finish(false, nullptr); }
    SyncTicket(const SyncTicket&) = delete;
    SyncTicket& operator=(const SyncTicket&) = delete;

    void run(const std::function<void()>& work) {
        try {
            work();
            call_->finish(true, nullptr);
        } catch (...) {
            // Kept for the waiting caller, since an exception leaving a task would end the
            // process.
            call_->finish(true, std::current_exception());
        }
    }

private:
    std::shared_ptr<SyncCall> call_;
};

}  // namespace

DispatchQueue::DispatchQueue(std::string label, std::shared_ptr<Clock> clock)
    : label_(std::move(label)), clock_(clock ? std::move(clock) : SystemClock::shared()) {}

void DispatchQueue::asyncAfter(double seconds, Task work) {
    if (std::isinf(seconds) && seconds > 0) return;
    // Written as a negation so that NaN, which fails every comparison, becomes 0 as well.
    if (!(seconds > 0)) seconds = 0;
    asyncAt(clock_->uptime() + seconds, std::move(work));
}

void DispatchQueue::runAndWait(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    auto call = std::make_shared<SyncCall>();
    {
        // The inner block lets go of this function's own hold on the ticket. If it lasted through
        // the wait, a dropped task would not destroy the ticket and the wait would never end.
        auto ticket = std::make_shared<SyncTicket>(call);
        // Capturing the work by reference is enough, as this call does not return before the work
        // has finished or been dropped.
        async([ticket, &work] { ticket->run(work); });
    }
    std::unique_lock lock(call->mutex);
    call->done.wait(lock, [&] { return call->finished; });
    if (!call->ran) throw DispatchError("The queue " + label_ + " stopped before the work could run");
    if (call->error) std::rethrow_exception(call->error);
}

}  // namespace halvex
