#include "Platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/UniqueFd.h"

namespace halvex {

RegularFile::Result RegularFile::read(const std::string& path, std::string& text, const Options& options,
                                      struct stat* info) {
    text.clear();
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (options.followLink ? 0 : O_NOFOLLOW);
    const UniqueFd fd(::open(path.c_str(), flags));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) return Result::missing;
        // ELOOP: the link that was not to be followed; ENXIO: a socket.
        if (errno == ELOOP || errno == ENXIO) return Result::notRegular;
        return Result::failed;
    }
    struct stat status;
    if (::fstat(fd.get(), &status) != 0) return Result::failed;
    if (info != nullptr) *info = status;
    if (!S_ISREG(status.st_mode)) return Result::notRegular;
    if (status.st_size < 0) return Result::tooLarge;
    const auto size = static_cast<std::size_t>(status.st_size);
    const bool cut = options.lastBytes && size > options.limit;
    if (size > options.limit && !cut) return Result::tooLarge;
    if (cut && ::lseek(fd.get(), static_cast<off_t>(size - options.limit), SEEK_SET) < 0)
        return Result::failed;
    char buffer[8192];
    for (;;) {
        // What a file being written to gains meanwhile is no part of its last bytes.
        const std::size_t room =
            options.lastBytes ? std::min(sizeof buffer, options.limit - text.size()) : sizeof buffer;
        if (room == 0) return Result::read;
        const ssize_t count = ::read(fd.get(), buffer, room);
        if (count == 0) return Result::read;
        if (count < 0) {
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
