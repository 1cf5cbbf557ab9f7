#include "Platform/Process/PidFd.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace halvex {

PidFd PidFd::open(Pid pid) {
    PidFd handle;
    if (pid <= 0) {
        // pidfd_open would refuse these too; say so without asking the kernel.
        handle.error_ = ESRCH;
        return handle;
    }
    // Called directly: this C library's wrapper header lacks C++ linkage.
    handle.fd_ = int(::syscall(SYS_pidfd_open, pid, 0));
    if (handle.fd_ < 0) handle.error_ = errno == EINVAL ? ESRCH : errno;
    return handle;
}

PidFd::~PidFd() {
    if (fd_ >= 0) ::close(fd_);
}

PidFd::PidFd(PidFd&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

PidFd& PidFd::operator=(PidFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

int PidFd::sendSignal(int signal) const {
    if (fd_ < 0) return error_ != 0 ? error_ : EBADF;
    return ::syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0) == 0 ? 0 : errno;
}

}  // namespace halvex
