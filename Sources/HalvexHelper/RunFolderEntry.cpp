#include "HalvexHelper/RunFolderEntry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "HalvexHelper/PrivateRunFolder.h"

namespace halvex {

RunFolderEntry::RunFolderEntry(const std::string& path) : path_(path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    // The folder's own path is root's to choose (/var/run may be a link to /run).
    folder_.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) openError_ = errno;
}

std::optional<struct stat> RunFolderEntry::status() const {
    struct stat info;
    if (!folder_ || ::fstatat(folder_.get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

bool RunFolderEntry::remove() const {
    if (!folder_) {
        errno = openError_;
        return false;
    }
    if (::unlinkat(folder_.get(), name_.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    std::string error;
    const auto aside = PrivateRunFolder::make(folder_.get(), error);
    if (!aside) return false;
    if (!aside->takeAndRemove(folder_.get(), name_)) return errno == ENOENT;
    return true;
}

}  // namespace halvex
