/*
 * Blocks a thread in poll on the watched descriptor and on an eventfd, which the destructor writes
 * to before it joins. The callback runs on that thread, so it must not destroy the watch.
 */
#include "Platform/Dispatch/FdWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace halvex {

FdWatch::FdWatch(UniqueFd fd, std::function<void(int)> readable)
    : fd_(std::move(fd)), stop_(::eventfd(0, EFD_CLOEXEC)), readable_(std::move(readable)) {
    thread_ = std::thread([this] { loop(); });
}

FdWatch::~FdWatch() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
    thread_.join();
}

void FdWatch::loop() {
    while (true) {
        pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the data, so that a descriptor that stays readable cannot put off the
        // end.
        if (fds[1].revents != 0) return;
        if (fds[0].revents & (POLLERR | POLLNVAL)) return;
        if (fds[0].revents != 0) readable_(fd_.get());
    }
}

}  // namespace halvex
