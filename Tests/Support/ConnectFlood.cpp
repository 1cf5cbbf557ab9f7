#include "Support/ConnectFlood.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "Support/OtherUser.h"

namespace halvex::test {
namespace {

/// Exit statuses of a flooding process: whether it reached the socket (connected, or found
/// its backlog full).
constexpr int reached = 0;
constexpr int neverReached = 1;
/// Connections a process that waits to be turned away keeps open at once.
constexpr int heldConnections = 64;
/// What a process that sends half a line sends on each connection.
constexpr char halfLine[] = R"({"id":"A","command":"smcWr)";

/// What one flooding process does with its connections.
enum class Kind { churns, holds, sendsHalfLines, busyLoop };

/// Waits until `goRead` or `stopRead` is closed (or readable); whether the flood is to go.
bool awaitGo(int goRead, int stopRead) {
    pollfd ends[2] = {{goRead, POLLIN, 0}, {stopRead, POLLIN, 0}};
    while (::poll(ends, 2, -1) < 0) {
    }
    return ends[1].revents == 0;
}

/// Spins until `stopRead` is readable or closed.
int busyLoop(int stopRead) {
    volatile std::uint64_t work = 0;
    for (std::uint64_t spins = 0;; ++spins) {
        work = work + spins;
        if (spins % (1U << 20) != 0) continue;
        pollfd stop{stopRead, POLLIN, 0};
        if (::poll(&stop, 1, 0) != 0) return reached;
    }
}

}  // namespace

ConnectFlood::ConnectFlood(const std::string& socketPath, uid_t uid, FloodSize size)
    : statuses_(static_cast<std::size_t>(size.processes + size.busyLoops), -1),
      connecting_(static_cast<std::size_t>(size.processes)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    stopRead_.reset(ends[0]);
    stopWrite_.reset(ends[1]);
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    connectedRead_.reset(ends[0]);
    connectedWrite_.reset(ends[1]);
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    readyRead_.reset(ends[0]);
    readyWrite_.reset(ends[1]);
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    goRead_.reset(ends[0]);
    goWrite_.reset(ends[1]);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const int stopRead = stopRead_.get();
    const int stopWrite = stopWrite_.get();
    const int connected = connectedWrite_.get();
    const int ready = readyWrite_.get();
    const int goRead = goRead_.get();
    const int goWrite = goWrite_.get();
    for (std::size_t index = 0; index < statuses_.size(); ++index) {
        // Those that keep connections open do so until the daemon turns each away, so that
        // every one of them has to be decided on.
        const Kind kind = index >= connecting_ ? Kind::busyLoop : static_cast<Kind>(index % 3);
        waiters_.emplace_back([this, index, uid, address, stopRead, stopWrite, connected, ready, goRead,
                               goWrite, kind] {
            // In the forked child only system calls: it was forked from a process with threads.
            statuses_[index] =
                asOtherUser(uid, [address, stopRead, stopWrite, connected, ready, goRead, goWrite, kind] {
                    ::close(stopWrite);
                    ::close(goWrite);
                    const char byte = 1;
                    [[maybe_unused]] const ssize_t told = ::write(ready, &byte, 1);
                    if (!awaitGo(goRead, stopRead)) return kind == Kind::busyLoop ? reached : neverReached;
                    if (kind == Kind::busyLoop) return busyLoop(stopRead);
                    const bool holds = kind != Kind::churns;
                    int status = neverReached;
                    // Slot 0 watches for the end of the flood, the others hold connections.
                    pollfd slots[1 + heldConnections];
                    slots[0] = {stopRead, POLLIN, 0};
                    for (int slot = 1; slot <= heldConnections; ++slot)
                        slots[slot] = {-1, POLLIN | POLLRDHUP, 0};
                    for (;;) {
                        for (int slot = 1; slot <= (holds ? heldConnections : 1); ++slot) {
                            if (slots[slot].fd >= 0) continue;
                            // A connect to a full backlog fails at once, and the process tries again.
                            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                            if (fd < 0) continue;
                            const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                                            sizeof address) == 0;
                            // A backlog kept full by the others counts as reached: on a busy machine
                            // some processes may find it so for a long while.
                            if (status != reached && (accepted || errno == EAGAIN)) {
                                status = reached;
                                [[maybe_unused]] const ssize_t written = ::write(connected, &byte, 1);
                            }
                            if (!accepted) {
                                ::close(fd);
                                continue;
                            }
                            if (kind == Kind::sendsHalfLines) {
                                [[maybe_unused]] const ssize_t sent =
                                    ::send(fd, halfLine, sizeof halfLine - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                            }
                            if (holds) {
                                slots[slot].fd = fd;
                            } else {
                                ::close(fd);
                            }
                        }
                        if (::poll(slots, holds ? 1 + heldConnections : 1, holds ? 1 : 0) < 0) continue;
                        if (slots[0].revents != 0) break;
                        for (int slot = 1; slot <= heldConnections; ++slot) {
                            if (slots[slot].fd < 0 || slots[slot].revents == 0) continue;
                            ::close(slots[slot].fd);
                            slots[slot].fd = -1;
                        }
                    }
                    for (int slot = 1; slot <= heldConnections; ++slot)
                        if (slots[slot].fd >= 0) ::close(slots[slot].fd);
                    return status;
                });
        });
    }
}

std::size_t ConnectFlood::awaitBytes(int fd, std::size_t wanted, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::size_t heard = 0;
    while (heard < wanted) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char bytes[64];
        const ssize_t got = ::read(fd, bytes, sizeof bytes);
        if (got > 0) heard += static_cast<std::size_t>(got);
    }
    return heard;
}

::testing::AssertionResult ConnectFlood::start() {
    if (!goWrite_) return ::testing::AssertionFailure() << "the flood's set-up failed: no pipes";
    const std::size_t ready = awaitBytes(readyRead_.get(), statuses_.size(), setUpSeconds);
    if (ready < statuses_.size()) {
        return ::testing::AssertionFailure()
               << "the flood's set-up failed: " << ready << " of " << statuses_.size()
               << " processes became the flooding user within " << setUpSeconds << " s";
    }
    goWrite_.reset();
    const std::size_t reachedSocket = awaitBytes(connectedRead_.get(), connecting_, setUpSeconds);
    if (reachedSocket < connecting_) {
        return ::testing::AssertionFailure()
               << "the flood's set-up failed: " << reachedSocket << " of " << connecting_
               << " connecting processes reached the socket within " << setUpSeconds << " s of being let go";
    }
    return ::testing::AssertionSuccess();
}

ConnectFlood::~ConnectFlood() {
    stop();
}

bool ConnectFlood::stop() {
    stopWrite_.reset();
    goWrite_.reset();
    for (std::thread& waiter : waiters_) waiter.join();
    waiters_.clear();
    return !statuses_.empty() &&
           std::all_of(statuses_.begin(), statuses_.end(), [](int status) { return status == reached; });
}

}  // namespace halvex::test
