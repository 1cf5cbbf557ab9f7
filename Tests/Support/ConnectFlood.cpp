#include "Support/ConnectFlood.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Support/OtherUser.h"

namespace halvex::test {
namespace {

/// Exit statuses of a flooding process.
constexpr int connectedOnce = 0;
constexpr int neverConnected = 1;

}  // namespace

ConnectFlood::ConnectFlood(const std::string& socketPath, uid_t uid, int processes)
    : statuses_(static_cast<std::size_t>(processes), -1) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    stopRead_.reset(ends[0]);
    stopWrite_.reset(ends[1]);
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    connectedRead_.reset(ends[0]);
    connectedWrite_.reset(ends[1]);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const int stopRead = stopRead_.get();
    const int stopWrite = stopWrite_.get();
    const int connected = connectedWrite_.get();
    for (std::size_t index = 0; index < statuses_.size(); ++index) {
        waiters_.emplace_back([this, index, uid, address, stopRead, stopWrite, connected] {
            // In the forked child only system calls: it was forked from a process with threads.
            statuses_[index] = asOtherUser(uid, [address, stopRead, stopWrite, connected] {
                ::close(stopWrite);
                // The flood takes the time the machine leaves idle: it keeps the backlog full
                // while the daemon and the application wait, but slows neither them nor the
                // tests running beside it, and a quit under it is held against one without it.
                ::setpriority(PRIO_PROCESS, 0, 19);
                int status = neverConnected;
                for (;;) {
                    pollfd stop{stopRead, POLLIN, 0};
                    if (::poll(&stop, 1, 0) != 0) return status;
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                    if (fd < 0) continue;
                    // A connect waits for room in a full backlog, but not past the flood's end.
                    const timeval wait{0, 100'000};
                    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
                    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                        status != connectedOnce) {
                        status = connectedOnce;
                        const char byte = 1;
                        [[maybe_unused]] const ssize_t written = ::write(connected, &byte, 1);
                    }
                    ::close(fd);
                }
            });
        });
    }
}

bool ConnectFlood::waitUntilFlooding(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::size_t heard = 0;
    while (heard < statuses_.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{connectedRead_.get(), POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char bytes[64];
        const ssize_t got = ::read(connectedRead_.get(), bytes, sizeof bytes);
        if (got > 0) heard += static_cast<std::size_t>(got);
    }
    return true;
}

ConnectFlood::~ConnectFlood() {
    stop();
}

bool ConnectFlood::stop() {
    stopWrite_.reset();
    for (std::thread& waiter : waiters_) waiter.join();
    waiters_.clear();
    return !statuses_.empty() && std::all_of(statuses_.begin(), statuses_.end(),
                                             [](int status) { return status == connectedOnce; });
}

}  // namespace halvex::test
