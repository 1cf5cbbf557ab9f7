/*
 * Carries a signal from the kernel to a handler on a queue. A watcher thread polls a signalfd for
 * arrivals and an eventfd for the request to stop, and submits one work item per batch of
 * arrivals. The source owns the shared state, while the thread and the queued items hold it
 * weakly, so neither keeps the handler alive. Cancelling sets the flag first, then wakes and joins
 * the thread.
 */
#include "Platform/Dispatch/SignalSource.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Dispatch/DispatchError.h"
#include "Platform/Dispatch/SignalMask.h"
#include "Platform/Dispatch/ThreadName.h"

namespace halvex {
namespace {

/// Owns one file descriptor.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    ~OwnedDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

struct SignalSource::State {
    std::shared_ptr<DispatchQueue> queue;
    std::function<void()> handler;
    std::atomic<bool> cancelled{false};
};

// The thread uses the raw descriptor numbers, so it must be joined through `stop()` before this
// object goes and closes them.
struct SignalSource::Watcher {
    OwnedDescriptor signalFd;
    OwnedDescriptor wakeFd;
    std::thread thread;
    std::once_flag stopped;

    Watcher(int signalDescriptor, int wakeDescriptor) : signalFd(signalDescriptor), wakeFd(wakeDescriptor) {}

    static void watch(int signal, int signalFd, int wakeFd, std::weak_ptr<State> weak) {
        ThreadName::setCurrent("signal-" + std::to_string(signal));
        for (;;) {
            pollfd fds[2] = {{signalFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The stop request is looked at first, so a signal arriving together with it is left
            // unread.
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            // The descriptor is non-blocking, so reading goes on until nothing is left, and
            // everything read becomes one handler run.
            bool arrived = false;
            signalfd_siginfo info;
            while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) arrived = true;
            if (!arrived) continue;
            auto state = weak.lock();
            if (!state || state->cancelled) return;
            // The source may be cancelled or destroyed while this item waits in the queue, so the
            // state is checked again. The locked pointer then keeps the handler alive while it
            // runs.
            state->queue->async([weak] {
                auto current = weak.lock();
                if (current && !current->cancelled) current->handler();
            });
        }
    }

    void stop() {
        // A second caller arriving during the first call blocks until the join is done, so every
        // return means the thread has ended.
        std::call_once(stopped, [this] {
            const std::uint64_t one = 1;
            // A full counter also wakes the poll, so a failed write needs no retry.
            [[maybe_unused]] const ssize_t written = ::write(wakeFd.get(), &one, sizeof one);
            if (thread.joinable()) thread.join();
        });
    }
};

SignalSource::SignalSource(int signal, std::shared_ptr<DispatchQueue> queue, std::function<void()> handler)
    : signal_(signal), state_(std::make_shared<State>()) {
    if (!queue) throw DispatchError("A signal source needs a queue");
    // Only the calling thread's mask can be checked here; the watcher thread inherits it.
    if (!SignalMask::isBlocked(signal)) {
        throw DispatchError("Signal " + std::to_string(signal) +
                            " must be blocked in every thread before it can be watched");
    }
    state_->queue = std::move(queue);
    state_->handler = std::move(handler);

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    const int signalFd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0) throw DispatchError(systemError("Could not watch signal " + std::to_string(signal)));
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        ::close(signalFd);
        throw DispatchError(systemError("Could not watch signal " + std::to_string(signal)));
    }
    watcher_ = std::make_unique<Watcher>(signalFd, wakeFd);
    watcher_->thread = std::thread(Watcher::watch, signal, signalFd, wakeFd, std::weak_ptr<State>(state_));
}

SignalSource::~SignalSource() {
    cancel();
}

void SignalSource::cancel() {
    state_->cancelled = true;
    watcher_->stop();
}

bool SignalSource::isCancelled() const {
    return state_->cancelled;
}

}  // namespace halvex
