#include "HalvexHelper/HelperSocketFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HalvexHelper/HelperStartupError.h"
#include "HalvexHelper/PrivateRunFolder.h"
#include "HalvexHelper/RunFolderEntry.h"

namespace halvex {

namespace {

/// The name of the socket inside the private folder.
constexpr const char* boundName = "s";
/// Tries to move the socket into place while others keep putting things at its path.
constexpr int placeAttempts = 8;

std::string systemText(int error) {
    return std::strerror(error);
}

}  // namespace

HelperSocketFile HelperSocketFile::bind(UnixSocket& socket, const std::string& path, mode_t mode) {
    if (!UnixSocket::address(path)) HelperStartupError::logAndThrow("socket path too long");
    auto entry = std::make_shared<RunFolderEntry>(path);
    if (!entry->valid()) HelperStartupError::logAndThrow("bind() failed: " + systemText(entry->openError()));
    std::string error;
    const auto folder = PrivateRunFolder::make(entry->folder(), error);
    if (!folder) HelperStartupError::logAndThrow("bind() failed: " + error);
    // Bound through the folder's descriptor: if another user moved the folder away and
    // put one of theirs in its place, the socket is still made in the daemon's own.
    const auto address = UnixSocket::address(folder->pathByDescriptor() + "/" + boundName);
    if (!address) HelperStartupError::logAndThrow("socket path too long");
    // The file-creation mask gives the file its mode as bind() makes it. The mask is the
    // process's, so it is put back at once.
    const mode_t previous = ::umask(static_cast<mode_t>(~mode & 0777));
    const int bindError = socket.bind(*address);
    ::umask(previous);
    if (bindError != 0) HelperStartupError::logAndThrow("bind() failed: " + systemText(bindError));
    [[maybe_unused]] const int owned = ::fchownat(folder->fd(), boundName, 0, 0, AT_SYMLINK_NOFOLLOW);
    struct stat info;
    if (::fstatat(folder->fd(), boundName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        HelperStartupError::logAndThrow("chmod() on socket failed: " + systemText(errno));
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != 0 || (info.st_mode & 07777) != mode) {
        HelperStartupError::logAndThrow(
            "chmod() on socket failed: the socket file was replaced or has the wrong owner or mode");
    }
    // One rename puts the finished socket in place of whatever was at the public path (a
    // crashed run's socket, or a file or link planted there, which is never changed
    // itself). A folder cannot be replaced so: it is moved aside and removed first.
    int placeError = 0;
    for (int attempt = 0; attempt < placeAttempts; ++attempt) {
        if (::renameat(folder->fd(), boundName, entry->folder(), entry->name().c_str()) == 0) {
            placeError = 0;
            break;
        }
        placeError = errno;
        if (placeError != EISDIR && placeError != ENOTEMPTY && placeError != EEXIST) break;
        if (!folder->takeAndRemove(entry->folder(), entry->name()) && errno != ENOENT) {
            placeError = errno;
            break;
        }
    }
    if (placeError != 0)
        HelperStartupError::logAndThrow("rename() of the socket failed: " + systemText(placeError));
    HelperSocketFile file;
    file.entry_ = std::move(entry);
    file.device_ = info.st_dev;
    file.inode_ = info.st_ino;
    return file;
}

bool HelperSocketFile::isAtPath() const {
    if (!entry_) return false;
    const auto found = entry_->status();
    return found && S_ISSOCK(found->st_mode) && found->st_dev == device_ && found->st_ino == inode_;
}

void HelperSocketFile::remove() const {
    if (isAtPath()) ::unlinkat(entry_->folder(), entry_->name().c_str(), 0);
}

}  // namespace halvex
