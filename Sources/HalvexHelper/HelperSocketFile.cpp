#include "HalvexHelper/HelperSocketFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperRecords.h"
#include "HalvexHelper/HelperStartupError.h"
#include "HalvexHelper/PrivateRunFolder.h"
#include "HalvexHelper/RunFolderEntry.h"

namespace halvex {

namespace {

/// The name of the socket inside the private folder.
constexpr const char* boundName = "s";
/// Tries to move the socket into place while others keep putting things at its path.
constexpr int placeAttempts = 8;

}  // namespace

HelperSocketFile HelperSocketFile::listen(UnixSocket& socket, const std::string& path, mode_t mode,
                                          int backlog, const std::string& record) {
    if (!UnixSocket::address(path)) HelperStartupError::logAndThrow("socket path too long");
    auto entry = std::make_shared<RunFolderEntry>(path);
    if (!entry->valid())
        HelperStartupError::logAndThrow("bind() failed: " + std::string(std::strerror(entry->openError())));
    std::string error;
    const auto folder = PrivateRunFolder::make(entry->folder(), entry->folderPath(), error);
    if (!folder) HelperStartupError::logAndThrow("bind() failed: " + error);
    // Bound through the folder's descriptor: if another user moved the folder away and
    // put one of theirs in its place, the socket is still made in the daemon's own.
    const auto address = UnixSocket::address(folder->pathByDescriptor() + "/" + boundName);
    if (!address) HelperStartupError::logAndThrow("socket path too long");
    const int bindError = socket.bind(*address);
    if (bindError != 0)
        HelperStartupError::logAndThrow("bind() failed: " + std::string(std::strerror(bindError)));
    // A socket left bound in the private folder would keep it from going.
    const auto fail = [&folder](const std::string& message) {
        ::unlinkat(folder->fd(), boundName, 0);
        HelperStartupError::logAndThrow(message);
    };
    [[maybe_unused]] const int owned = ::fchownat(folder->fd(), boundName, 0, 0, AT_SYMLINK_NOFOLLOW);
    // Its rights are its mode alone, given here, where nobody else can reach it: the private
    // folder passes on no default access list of the run folder's, which would have given
    // the socket a list of its own and its mode's group bits from that list's mask.
    if (::fchmodat(folder->fd(), boundName, mode, 0) != 0) {
        fail("chmod() on socket failed: " + std::string(std::strerror(errno)));
    }
    struct stat info;
    if (::fstatat(folder->fd(), boundName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        fail("chmod() on socket failed: " + std::string(std::strerror(errno)));
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != 0 || (info.st_mode & 07777) != mode) {
        fail("chmod() on socket failed: the socket file was replaced or has the wrong owner or mode");
    }
    const std::string bound = folder->pathByDescriptor() + "/" + boundName;
    if (::lgetxattr(bound.c_str(), accessListAttribute, nullptr, 0) >= 0) {
        fail("chmod() on socket failed: the socket file has an access list");
    } else if (errno != ENODATA && errno != EOPNOTSUPP) {
        fail("chmod() on socket failed: " + std::string(std::strerror(errno)));
    }
    // Taken while nobody else can reach the file: whatever is at its public path later, an
    // owner given by this descriptor goes to this very socket.
    auto handle =
        std::make_shared<UniqueFd>(::openat(folder->fd(), boundName, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened;
    if (!handle->valid() || ::fstat(handle->get(), &opened) != 0)
        fail("open() of the socket failed: " + std::string(std::strerror(errno)));
    if (!FileIdentity::of(info).matches(opened))
        fail("open() of the socket failed: the socket file was replaced");
    if (const int error = socket.listen(backlog))
        fail("listen() failed: " + std::string(std::strerror(error)));
    // The socket a crashed run left is recorded as the daemon's own: it alone is removed
    // from the public path. Whatever else is there (a file, link or folder planted there,
    // or a file of root's that someone moved there) gives way without being changed:
    // another user's goes, root's is kept aside intact. Nothing is ever replaced by the
    // rename itself, which would delete it.
    const auto records = HelperRecords::open();
    const int recordsError = records ? 0 : errno;
    const auto previousSocket =
        records ? FileIdentity::parse(records->read(record).value_or("")) : std::nullopt;
    int placeError = 0;
    for (int attempt = 0; attempt < placeAttempts; ++attempt) {
        if (::renameat2(folder->fd(), boundName, entry->folder(), entry->name().c_str(), RENAME_NOREPLACE) ==
            0) {
            placeError = 0;
            break;
        }
        placeError = errno;
        if (placeError != EEXIST) break;
        if (!folder->take(entry->folder(), entry->name(), previousSocket, entry->path())) {
            placeError = errno;
            break;
        }
    }
    if (placeError != 0) fail("rename() of the socket failed: " + std::string(std::strerror(placeError)));
    const FileIdentity identity = FileIdentity::of(info);
    // Unrecorded, the socket is not known as the daemon's at the next start: it is then
    // removed only as a socket nothing listens on, once this daemon is gone.
    if (!records) {
        HXLog::file("could not record the socket " + path + ": " + std::strerror(recordsError));
    } else if (!records->write(record, identity.text())) {
        HXLog::file("could not record the socket " + path + ": " + std::strerror(errno));
    }
    HelperSocketFile file;
    file.entry_ = std::move(entry);
    file.identity_ = identity;
    file.record_ = record;
    file.handle_ = std::move(handle);
    return file;
}

bool HelperSocketFile::isAtPath() const {
    if (!entry_) return false;
    const auto found = entry_->status();
    return found && S_ISSOCK(found->st_mode) && identity_.matches(*found);
}

void HelperSocketFile::remove() const {
    if (!entry_) return;
    entry_->removeIfOurs(identity_);
    if (const auto records = HelperRecords::open();
        records && records->read(record_) == std::optional<std::string>(identity_.text()) &&
        !records->remove(record_)) {
        HXLog::file("could not forget the socket " + entry_->path() + ": " + std::strerror(errno));
    }
}

bool HelperSocketFile::giveTo(uid_t uid, gid_t gid) const {
    if (!handle_) {
        errno = EBADF;
        return false;
    }
    return ::fchownat(handle_->get(), "", uid, gid, AT_EMPTY_PATH) == 0;
}

}  // namespace halvex
