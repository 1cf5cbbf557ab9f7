#include "HalvexHelper/HelperSocketFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HalvexHelper/HelperStartupError.h"

namespace halvex {

HelperSocketFile HelperSocketFile::bind(UnixSocket& socket, const std::string& path, mode_t mode) {
    const auto address = UnixSocket::address(path);
    if (!address) HelperStartupError::logAndThrow("socket path too long");
    // The file-creation mask gives the file its mode as bind() makes it. The mask is the
    // process's, so it is put back at once.
    const mode_t previous = ::umask(static_cast<mode_t>(~mode & 0777));
    const int error = socket.bind(*address);
    ::umask(previous);
    if (error != 0) HelperStartupError::logAndThrow("bind() failed: " + std::string(std::strerror(error)));
    // The owner is set without following a link, and the outcome is checked on the path
    // itself, not followed either.
    [[maybe_unused]] const int owned = ::fchownat(AT_FDCWD, path.c_str(), 0, 0, AT_SYMLINK_NOFOLLOW);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        HelperStartupError::logAndThrow("chmod() on socket failed: " + std::string(std::strerror(errno)));
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != 0 || (info.st_mode & 07777) != mode) {
        HelperStartupError::logAndThrow(
            "chmod() on socket failed: the socket file was replaced or has the wrong owner or mode");
    }
    HelperSocketFile file;
    file.path_ = path;
    file.device_ = info.st_dev;
    file.inode_ = info.st_ino;
    file.bound_ = true;
    return file;
}

bool HelperSocketFile::isAtPath() const {
    struct stat info;
    return bound_ && ::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == device_ &&
           info.st_ino == inode_;
}

void HelperSocketFile::remove() const {
    if (isAtPath()) ::unlink(path_.c_str());
}

}  // namespace halvex
