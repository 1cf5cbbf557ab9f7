#include "HalvexHelper/RunFolderEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "HalvexHelper/PrivateRunFolder.h"

namespace halvex {

RunFolderEntry::RunFolderEntry(const std::string& path) : path_(path) {
    const auto slash = path.rfind('/');
    folderPath_ = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    // The folder's own path is root's to choose (/var/run may be a link to /run).
    folder_.reset(::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) openError_ = errno;
}

bool RunFolderEntry::writableByRootAlone() const {
    // The sticky bit is no help here: it keeps others from removing or renaming what is not
    // theirs in the folder, not from adding an entry, and a file of root's can be renamed in
    // from any folder they may write where it is not guarded (a careless var/log).
    struct stat info;
    if (!folder_ || ::fstat(folder_.get(), &info) != 0) return false;
    if (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    // With an access ACL the group bits are its mask, which bounds what it grants named
    // users and groups; a folder that carries one at all is still not taken as root's
    // alone, so that nothing rests on reading its entries.
    if (::fgetxattr(folder_.get(), "system.posix_acl_access", nullptr, 0) >= 0) return false;
    return errno == ENODATA || errno == ENOTSUP;
}

std::optional<struct stat> RunFolderEntry::status() const {
    struct stat info;
    if (!folder_ || ::fstatat(folder_.get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

bool RunFolderEntry::clear(std::optional<FileIdentity> ours) const {
    if (!folder_) {
        errno = openError_;
        return false;
    }
    if (!status()) return true;
    std::string error;
    auto aside = PrivateRunFolder::make(folder_.get(), folderPath_, error);
    if (!aside) {
        if (errno == 0) errno = EAGAIN;
        return false;
    }
    return aside->take(folder_.get(), name_, ours, path_);
}

void RunFolderEntry::removeIfOurs(FileIdentity ours) const {
    const auto found = status();
    if (!found || !ours.matches(*found)) return;
    std::string error;
    auto aside = PrivateRunFolder::make(folder_.get(), folderPath_, error);
    if (!aside) return;
    // Looked at once moved, where nobody can swap it: between a look here and a removal,
    // another user who may write the folder could put a file of root's at the name.
    const auto entry = aside->moveIn(folder_.get(), name_);
    if (!entry) return;
    struct stat moved;
    if (::fstatat(aside->fd(), entry->c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && !ours.matches(moved) &&
        aside->moveBack(*entry, folder_.get(), name_)) {
        return;
    }
    aside->settle(*entry, ours, path_);
}

}  // namespace halvex
