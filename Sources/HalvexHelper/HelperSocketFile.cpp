#include "HalvexHelper/HelperSocketFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HalvexHelper/HelperStartupError.h"
#include "Platform/UniqueFd.h"

namespace halvex {

namespace {

/// The name of the socket inside the private folder.
constexpr const char* boundName = "s";

std::string systemText(int error) {
    return std::strerror(error);
}

/// A folder of root's own beside the socket's path, where the socket is bound and
/// finished before it is moved into place, so that nobody else can reach it meanwhile.
/// Removed with whatever is left in it when it goes.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& beside) {
        const auto slash = beside.rfind('/');
        std::string pattern =
            (slash == std::string::npos ? std::string(".") : beside.substr(0, slash)) + "/.hx-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            HelperStartupError::logAndThrow("bind() failed: " + systemText(errno));
        }
        path_ = pattern;
        fd_.reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info;
        // Where others may write the run folder, the new folder could have been swapped for
        // one of theirs before it was opened: only the one made here, root's and private, is used.
        if (!fd_ || ::fstat(fd_.get(), &info) != 0 || info.st_uid != ::geteuid() ||
            (info.st_mode & 07777) != 0700) {
            HelperStartupError::logAndThrow("bind() failed: the private socket folder was replaced");
        }
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    ~PrivateFolder() {
        ::unlinkat(fd_.get(), boundName, 0);
        struct stat info;
        if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) {
            ::rmdir(path_.c_str());
        }
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    int fd() const { return fd_.get(); }
    std::string boundPath() const { return path_ + "/" + boundName; }

private:
    std::string path_;
    UniqueFd fd_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace

HelperSocketFile HelperSocketFile::bind(UnixSocket& socket, const std::string& path, mode_t mode) {
    if (!UnixSocket::address(path)) HelperStartupError::logAndThrow("socket path too long");
    const PrivateFolder folder(path);
    const auto address = UnixSocket::address(folder.boundPath());
    if (!address) HelperStartupError::logAndThrow("socket path too long");
    // The file-creation mask gives the file its mode as bind() makes it. The mask is the
    // process's, so it is put back at once.
    const mode_t previous = ::umask(static_cast<mode_t>(~mode & 0777));
    const int error = socket.bind(*address);
    ::umask(previous);
    if (error != 0) HelperStartupError::logAndThrow("bind() failed: " + systemText(error));
    // Everything is done through the private folder's descriptor: if the folder was moved
    // away and another put in its place, the socket is simply not found here.
    [[maybe_unused]] const int owned = ::fchownat(folder.fd(), boundName, 0, 0, AT_SYMLINK_NOFOLLOW);
    struct stat info;
    if (::fstatat(folder.fd(), boundName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        HelperStartupError::logAndThrow("chmod() on socket failed: " + systemText(errno));
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != 0 || (info.st_mode & 07777) != mode) {
        HelperStartupError::logAndThrow(
            "chmod() on socket failed: the socket file was replaced or has the wrong owner or mode");
    }
    // One rename puts the finished socket in place of whatever was at the public path
    // (a crashed run's socket, or anything planted there), which is never changed itself.
    if (::renameat(folder.fd(), boundName, AT_FDCWD, path.c_str()) != 0) {
        HelperStartupError::logAndThrow("rename() of the socket failed: " + systemText(errno));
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
