/*
 * Both waits are one poll() on a single descriptor, with the seconds turned into milliseconds and
 * the outcome into a Result.
 */
#include "Platform/Socket/SocketWait.h"

#include <poll.h>

#include <cerrno>
#include <cmath>

namespace halvex {
namespace {

SocketWait::Result waitFor(int fd, short events, double seconds) {
    int milliseconds = 0;
    // Rounded up, so that 0.0004 becomes 1 ms rather than a poll that returns at once. Zero,
    // negative and NaN stay 0; a day or more, or infinity, waits without limit.
    if (seconds > 0)
        milliseconds =
            std::isfinite(seconds) && seconds < 86400 ? static_cast<int>(std::ceil(seconds * 1000)) : -1;
    pollfd entry{fd, events, 0};
    const int result = ::poll(&entry, 1, milliseconds);
    if (result > 0) return SocketWait::Result::ready;
    // An interrupted wait counts as timed out, so this result can come early.
    if (result == 0 || errno == EINTR) return SocketWait::Result::timedOut;
    return SocketWait::Result::failed;
}

}  // namespace

SocketWait::Result SocketWait::readable(int fd, double seconds) {
    return waitFor(fd, POLLIN, seconds);
}

SocketWait::Result SocketWait::writable(int fd, double seconds) {
    return waitFor(fd, POLLOUT, seconds);
}

}  // namespace halvex
