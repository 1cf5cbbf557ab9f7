/*
 * Opens a path with flags that keep the open from blocking, then judges the descriptor with
 * `fstat`, so the file checked is the very file read. Both public methods go through one helper,
 * which hands back a descriptor only together with the result `read`. The reading method then
 * takes up to 8 KiB at a time and applies the limit again to the bytes that arrive.
 */
#include "Platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace halvex {
namespace {

/// Opens `path` without waiting on it and checks only what was opened.
RegularFile::Opened openChecked(const std::string& path, const RegularFile::Options& options,
                                bool allowLarger) {
    // The result starts as `failed`, so an errno not sorted below, such as EACCES, and a failing
    // `fstat` both return it unset.
    RegularFile::Opened opened;
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (options.followLink ? 0 : O_NOFOLLOW);
    opened.fd.reset(::open(path.c_str(), flags));
    if (!opened.fd) {
        if (errno == ENOENT || errno == ENOTDIR) {
            opened.result = RegularFile::Result::missing;
        } else if (errno == ELOOP || errno == ENXIO) {
            // ELOOP: the link that was not to be followed; ENXIO: a socket.
            opened.result = RegularFile::Result::notRegular;
        }
        return opened;
    }
    if (::fstat(opened.fd.get(), &opened.info) != 0) {
        opened.fd.reset();
        return opened;
    }
    if (!S_ISREG(opened.info.st_mode)) {
        opened.result = RegularFile::Result::notRegular;
    } else if (opened.info.st_size < 0 ||
               (!allowLarger && static_cast<std::size_t>(opened.info.st_size) > options.limit)) {
        // A negative size ends here too, so the later cast to `size_t` cannot turn it into a huge
        // one.
        opened.result = RegularFile::Result::tooLarge;
    } else {
        opened.result = RegularFile::Result::read;
        return opened;
    }
    opened.fd.reset();
    return opened;
}

}  // namespace

RegularFile::Opened RegularFile::open(const std::string& path, const Options& options) {
    return openChecked(path, options, false);
}

RegularFile::Result RegularFile::read(const std::string& path, std::string& text, const Options& options,
                                      struct stat* info) {
    text.clear();
    // With `lastBytes` a larger file passes the size check, and the seek below skips its start:
    // size 5000 with limit 1000 starts at 4000.
    Opened opened = openChecked(path, options, options.lastBytes);
    if (info != nullptr) *info = opened.info;
    if (opened.result != Result::read) return opened.result;
    const int fd = opened.fd.get();
    const auto size = static_cast<std::size_t>(opened.info.st_size);
    if (size > options.limit && ::lseek(fd, static_cast<off_t>(size - options.limit), SEEK_SET) < 0)
        return Result::failed;
    char buffer[8192];
    for (;;) {
        // What a file being written to gains meanwhile is no part of its last bytes.
        const std::size_t room =
            options.lastBytes ? std::min(sizeof buffer, options.limit - text.size()) : sizeof buffer;
        if (room == 0) return Result::read;
        const ssize_t count = ::read(fd, buffer, room);
        if (count == 0) return Result::read;
        if (count < 0) {
            // A signal came before any byte did; what is already in `text` stays valid.
            if (errno == EINTR) continue;
            text.clear();
            return Result::failed;
        }
        // The file may have grown since it was looked at.
        if (text.size() + static_cast<std::size_t>(count) > options.limit) {
            text.clear();
            return Result::tooLarge;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace halvex
