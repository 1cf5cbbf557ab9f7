#include "HalvexHelper/HelperSocketFile.h"

#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperRecords.h"
#include "HalvexHelper/HelperStartupError.h"
#include "HalvexHelper/PrivateRunFolder.h"
#include "HalvexHelper/RunFolderEntry.h"
#include "Platform/ByteOrder.h"

namespace halvex {

namespace {

/// The name of the socket inside the private folder.
constexpr const char* boundName = "s";
/// Tries to move the socket into place while others keep putting things at its path.
constexpr int placeAttempts = 8;

/// The access list, in the kernel's extended-attribute form, of a socket that root and
/// `uid` may connect to and nobody else: read and write for the owner (root) and for `uid`,
/// nothing for the group and others. Root alone needs no named entry, and the list is then
/// the mode 0600 itself.
std::vector<std::uint8_t> socketAccessList(uid_t uid) {
    constexpr std::uint32_t readWrite = ACL_READ | ACL_WRITE;
    constexpr auto nobody = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
    struct Entry {
        std::uint32_t tag;
        std::uint32_t rights;
        std::uint32_t id;
    };
    // In the kernel's order: owner, named user, group, mask, others.
    std::vector<Entry> entries{{ACL_USER_OBJ, readWrite, nobody}};
    if (uid != 0) entries.push_back({ACL_USER, readWrite, static_cast<std::uint32_t>(uid)});
    entries.push_back({ACL_GROUP_OBJ, 0, nobody});
    if (uid != 0) entries.push_back({ACL_MASK, readWrite, nobody});
    entries.push_back({ACL_OTHER, 0, nobody});
    std::vector<std::uint8_t> list(4 + 8 * entries.size());
    storeLittleEndian(list.data(), POSIX_ACL_XATTR_VERSION);
    std::uint8_t* at = list.data() + 4;
    for (const Entry& entry : entries) {
        storeLittleEndian(at, entry.tag, 2);
        storeLittleEndian(at + 2, entry.rights, 2);
        storeLittleEndian(at + 4, entry.id);
        at += 8;
    }
    return list;
}

}  // namespace

HelperSocketFile HelperSocketFile::listen(UnixSocket& socket, const std::string& path, mode_t mode,
                                          int backlog, const std::string& record) {
    if (!UnixSocket::address(path)) HelperStartupError::socketFailure("socket path too long");
    auto entry = std::make_shared<RunFolderEntry>(path);
    if (!entry->valid())
        HelperStartupError::socketFailure("bind() failed: " + std::string(std::strerror(entry->openError())));
    std::string error;
    const auto folder = PrivateRunFolder::make(entry->folder(), entry->folderPath(), error);
    if (!folder) HelperStartupError::socketFailure("bind() failed: " + error);
    // Bound through the folder's descriptor: if another user moved the folder away and
    // put one of theirs in its place, the socket is still made in the daemon's own.
    const auto address = UnixSocket::address(folder->pathByDescriptor() + "/" + boundName);
    if (!address) HelperStartupError::socketFailure("socket path too long");
    const int bindError = socket.bind(*address);
    if (bindError != 0)
        HelperStartupError::socketFailure("bind() failed: " + std::string(std::strerror(bindError)));
    // A socket left bound in the private folder would keep it from going.
    const auto fail = [&folder](const std::string& message) {
        ::unlinkat(folder->fd(), boundName, 0);
        HelperStartupError::socketFailure(message);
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
        fail("stat() of socket failed: " + std::string(std::strerror(errno)));
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != 0 || (info.st_mode & 07777) != mode) {
        fail("socket file not as made: replaced, or with the wrong owner or mode");
    }
    const std::string bound = folder->pathByDescriptor() + "/" + boundName;
    if (::lgetxattr(bound.c_str(), accessListAttribute, nullptr, 0) >= 0) {
        fail("socket file not as made: it has an access list");
    } else if (errno != ENODATA && errno != EOPNOTSUPP) {
        fail("reading the socket's access list failed: " + std::string(std::strerror(errno)));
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

bool HelperSocketFile::openOnlyTo(uid_t uid) const {
    if (!handle_) {
        errno = EBADF;
        return false;
    }
    // A path descriptor takes no attribute calls of its own; its entry under /proc names the
    // very file it was opened on, wherever the file is now.
    const std::string file = "/proc/self/fd/" + std::to_string(handle_->get());
    const std::vector<std::uint8_t> list = socketAccessList(uid);
    if (::setxattr(file.c_str(), accessListAttribute, list.data(), list.size(), 0) == 0) return true;
    const int error = errno;
    // The mode's group bits are a list's mask: cleared, no named user keeps a right.
    [[maybe_unused]] const int closed = ::chmod(file.c_str(), 0600);
    errno = error;
    return false;
}

}  // namespace halvex
