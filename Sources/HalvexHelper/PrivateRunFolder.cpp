#include "HalvexHelper/PrivateRunFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperRecords.h"
#include "Platform/ByteOrder.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {
namespace {

/// Fresh names tried before giving up on a run folder where every one is swapped.
constexpr int attempts = 16;
/// Entries removed from one thing moved in, and how deep: a tree another user built to
/// keep the daemon busy is left, kept, for the next start to go on with.
constexpr int removalBudget = 10000;
constexpr int maxDepth = 64;
/// The record of the daemon's folders in the run folder: one "name device inode pid" line
/// each. A folder is recorded as soon as it is made, with the process that uses it, so that
/// one left by a daemon killed midway is known to the next start; it is forgotten once
/// removed, and recorded with pid 0 when it is kept for the next start.
constexpr const char* keptRecord = "kept-run-folders";
/// Folders recorded at once; more than that were not made by the daemon.
constexpr std::size_t maxKept = 64;

std::string randomName() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::string name = ".hx-";
    for (int i = 0; i < 10; ++i) name += letters[source() % (sizeof letters - 1)];
    return name;
}

std::string kindOf(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "folder";
    if (S_ISLNK(info.st_mode)) return "link";
    if (S_ISSOCK(info.st_mode)) return "socket";
    if (S_ISFIFO(info.st_mode)) return "FIFO";
    if (S_ISREG(info.st_mode)) return "file";
    return "device file";
}

/// The names in the folder open as `folder` (without "." and ".."), at most `limit`.
std::vector<std::string> namesIn(int folder, std::size_t limit) {
    std::vector<std::string> names;
    DIR* listing = ::fdopendir(::dup(folder));
    if (listing == nullptr) return names;
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (names.size() >= limit) break;
        names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

/// Where a folder keeps the access list that what is made in it inherits.
constexpr const char* defaultListAttribute = "system.posix_acl_default";

/// The mode that mkdir with 0700 gives a folder made in `parent`: a default access list
/// there sets the owner's rights from its owner entry, in place of the mode's (and leaves
/// none to the group and others, which 0700 gives none).
mode_t modeMadeIn(int parent) {
    const ssize_t needed = ::fgetxattr(parent, defaultListAttribute, nullptr, 0);
    if (needed < 4) return 0700;
    std::vector<std::uint8_t> list(static_cast<std::size_t>(needed));
    const ssize_t size = ::fgetxattr(parent, defaultListAttribute, list.data(), list.size());
    if (size < 4 || loadLittleEndian(list.data()) != POSIX_ACL_XATTR_VERSION) return 0700;
    for (ssize_t at = 4; at + 8 <= size; at += 8) {
        if (loadLittleEndian(list.data() + at, 2) == ACL_USER_OBJ)
            return static_cast<mode_t>((loadLittleEndian(list.data() + at + 2, 2) & 07) << 6);
    }
    return 0700;
}

/// Takes away the access lists the folder open as `fd` inherited and gives it mode 0700:
/// its own, and what is made in it, are root's alone.
bool makeRootsAlone(int fd) {
    for (const char* attribute : {accessListAttribute, defaultListAttribute}) {
        if (::fremovexattr(fd, attribute) != 0 && errno != ENODATA && errno != EOPNOTSUPP) return false;
    }
    struct stat info;
    return ::fchmod(fd, 0700) == 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 07777) == 0700;
}

struct KeptFolder {
    std::string name;
    FileIdentity identity;
    /// The process that made the folder and may still be using it; 0 once it is only kept.
    pid_t user = 0;
};

std::vector<KeptFolder> readKept(const HelperRecords& records) {
    std::vector<KeptFolder> kept;
    // A start killed while it wrote the record left its folder in the unfinished write
    // alone; nobody writes the record meanwhile, so whatever is unfinished is such a
    // leftover, and its folders are taken as recorded too (each once).
    std::istringstream lines(records.read(keptRecord).value_or("") +
                             records.readUnfinished(keptRecord).value_or(""));
    std::string line;
    while (std::getline(lines, line) && kept.size() < maxKept) {
        std::istringstream fields(line);
        std::string name;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        if (!(fields >> name >> device >> inode)) continue;
        long long user = 0;
        // Written without a process by earlier versions.
        if (!(fields >> user)) user = 0;
        const FileIdentity identity{static_cast<dev_t>(device), static_cast<ino_t>(inode)};
        if (std::any_of(kept.begin(), kept.end(), [&identity](const KeptFolder& folder) {
                return folder.identity.device == identity.device && folder.identity.inode == identity.inode;
            })) {
            continue;
        }
        kept.push_back({name, identity, static_cast<pid_t>(user)});
    }
    return kept;
}

bool writeKept(const HelperRecords& records, const std::vector<KeptFolder>& kept) {
    if (kept.empty()) return records.remove(keptRecord);
    std::string text;
    for (const KeptFolder& folder : kept)
        text += folder.name + " " + folder.identity.text() + " " + std::to_string(folder.user) + "\n";
    return records.write(keptRecord, text);
}

/// A folder recorded as in use by another process that still runs is left to it (a daemon
/// started beside a running one must not take its folder away). A dead daemon's number taken
/// by another process only puts the clearing off to a later start.
bool inUseElsewhere(const KeptFolder& folder) {
    if (folder.user <= 0 || folder.user == ::getpid()) return false;
    return ::kill(folder.user, 0) == 0 || errno == EPERM;
}

/// True when `entry` of the private folder open as `folder` is a socket of root's that
/// nothing listens on: one left by a daemon that was killed, or bound and never listened
/// on. It can never be used again, so removing it loses nothing, wherever it came from.
/// Nobody else can change the entry between this look and its removal.
bool isRootsDeadSocket(int folder, const std::string& entry) {
    struct stat info;
    if (::fstatat(folder, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(info.st_mode) ||
        info.st_uid != 0) {
        return false;
    }
    const auto address = UnixSocket::address("/proc/self/fd/" + std::to_string(folder) + "/" + entry);
    if (!address) return false;
    // Never waits: a socket whose queue is full has someone listening on it.
    const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!probe) return false;
    return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 &&
           errno == ECONNREFUSED;
}

/// Removes `entry` of the folder open as `folder` when it is root's dead socket (found at
/// `from`), and says so.
bool removeIfDeadSocket(int folder, const std::string& entry, const std::string& from) {
    if (!isRootsDeadSocket(folder, entry) || ::unlinkat(folder, entry.c_str(), 0) != 0) return false;
    HXLog::file("removed root's socket found at " + from + ": nothing listens on it");
    return true;
}

}  // namespace

PrivateRunFolder::PrivateRunFolder(int parent, std::string parentPath, std::string name, UniqueFd fd,
                                   dev_t device, ino_t inode)
    : parent_(parent),
      parentPath_(std::move(parentPath)),
      name_(std::move(name)),
      fd_(std::move(fd)),
      device_(device),
      inode_(inode) {}

std::unique_ptr<PrivateRunFolder> PrivateRunFolder::make(int parent, const std::string& parentPath,
                                                         std::string& error) {
    error.clear();
    const mode_t made = modeMadeIn(parent);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string name = randomName();
        if (::mkdirat(parent, name.c_str(), 0700) != 0) {
            error = std::strerror(errno);
            if (errno == EEXIST) continue;
            return nullptr;
        }
        UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info;
        // Where others may write the run folder, the new folder can be swapped for one of
        // theirs before it is opened: only a folder of root's, private and empty as made,
        // is used. One made here and swapped away is left where it was put.
        if (fd && ::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & 07777) == made) {
            auto folder = std::unique_ptr<PrivateRunFolder>(
                new PrivateRunFolder(parent, parentPath, name, std::move(fd), info.st_dev, info.st_ino));
            if (makeRootsAlone(folder->fd())) {
                folder->record(::getpid());
                return folder;
            }
            // Gone with the folder, while it is still empty.
            error = std::strerror(errno);
            return nullptr;
        }
        error = "the private folder was replaced";
    }
    return nullptr;
}

PrivateRunFolder::~PrivateRunFolder() {
    if (!namesIn(fd_.get(), 1).empty()) {
        // Root's things, or what could not be removed within bounds: kept for the next start.
        record(0);
        return;
    }
    struct stat info;
    if (::fstatat(parent_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == device_ &&
        info.st_ino == inode_) {
        ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
    }
    forget();
}

void PrivateRunFolder::record(pid_t user) const {
    const auto records = HelperRecords::openExclusive();
    auto kept = records ? readKept(*records) : std::vector<KeptFolder>();
    if (records) {
        std::erase_if(kept, [this](const KeptFolder& folder) {
            return folder.identity.device == device_ && folder.identity.inode == inode_;
        });
        if (kept.size() >= maxKept) kept.erase(kept.begin());
        kept.push_back({name_, FileIdentity{device_, inode_}, user});
    }
    // Unrecorded, a folder left holding something stays in the run folder for good.
    if (!records || !writeKept(*records, kept))
        HXLog::file("could not record the folder " + path() + ": " + std::strerror(errno));
}

void PrivateRunFolder::forget() const {
    const auto records = HelperRecords::openExclusive();
    if (!records) return;
    auto kept = readKept(*records);
    const auto removed = std::erase_if(kept, [this](const KeptFolder& folder) {
        return folder.identity.device == device_ && folder.identity.inode == inode_;
    });
    if (removed > 0) writeKept(*records, kept);
}

std::string PrivateRunFolder::pathByDescriptor() const {
    return "/proc/self/fd/" + std::to_string(fd_.get());
}

std::optional<std::string> PrivateRunFolder::moveIn(int parent, const std::string& name) {
    // Never over something already in here (a kept folder holds earlier runs' entries).
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string entry = "aside-" + randomName().substr(4);
        if (::renameat2(parent, name.c_str(), fd_.get(), entry.c_str(), RENAME_NOREPLACE) == 0) return entry;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

void PrivateRunFolder::settle(const std::string& entry, std::optional<FileIdentity> ours,
                              const std::string& from) {
    struct stat info;
    if (::fstatat(fd_.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (ours && ours->matches(info) && !S_ISDIR(info.st_mode)) {
        ::unlinkat(fd_.get(), entry.c_str(), 0);
        return;
    }
    if (info.st_uid == 0) {
        // Put there by someone who may rename root's things in the run folder, or left by a
        // daemon killed before it recorded its socket: root's own files are never the
        // daemon's to delete, but for a socket nothing can use any more.
        if (removeIfDeadSocket(fd_.get(), entry, from)) return;
        HXLog::file("moved root's " + kindOf(info) + " found at " + from + " aside to " + path() + "/" +
                    entry);
        return;
    }
    int budget = removalBudget;
    removeOthers(entry, from, budget, 0);
}

bool PrivateRunFolder::take(int parent, const std::string& name, std::optional<FileIdentity> ours,
                            const std::string& from) {
    const auto entry = moveIn(parent, name);
    if (!entry) return errno == ENOENT;
    settle(*entry, ours, from);
    return true;
}

bool PrivateRunFolder::moveBack(const std::string& entry, int parent, const std::string& name) {
    return ::renameat2(fd_.get(), entry.c_str(), parent, name.c_str(), RENAME_NOREPLACE) == 0;
}

bool PrivateRunFolder::removeOthers(const std::string& entry, const std::string& from, int& budget,
                                    int depth) {
    if (--budget < 0) return false;
    struct stat info;
    if (::fstatat(fd_.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(fd_.get(), entry.c_str(), 0) == 0;
    if (depth >= maxDepth) return false;
    const UniqueFd folder(
        ::openat(fd_.get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened;
    // Another file system mounted there is not walked into.
    if (!folder || ::fstat(folder.get(), &opened) != 0 || opened.st_dev != device_) return false;
    // Each entry is moved in here before it is looked at: the folder is its owner's, who
    // could otherwise swap one of root's things in under a name between a look and a
    // removal. What cannot be removed now stays in here for the next start.
    for (const std::string& child : namesIn(folder.get(), static_cast<std::size_t>(std::max(budget, 0)))) {
        const auto moved = moveIn(folder.get(), child);
        if (!moved) continue;
        struct stat found;
        if (::fstatat(fd_.get(), moved->c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (found.st_uid == 0) {
            HXLog::file("moved root's " + kindOf(found) + " found at " + from + "/" + child + " aside to " +
                        path() + "/" + *moved);
            continue;
        }
        removeOthers(*moved, from + "/" + child, budget, depth + 1);
    }
    return ::unlinkat(fd_.get(), entry.c_str(), AT_REMOVEDIR) == 0;
}

void PrivateRunFolder::finishKept(int runFolder, const std::string& runPath) {
    std::vector<std::unique_ptr<PrivateRunFolder>> folders;
    {
        const auto records = HelperRecords::openExclusive();
        if (!records) return;
        // What is not found as recorded is forgotten; what is found stays recorded, as this
        // process's, until it is removed or kept again.
        std::vector<KeptFolder> recorded;
        for (const KeptFolder& kept : readKept(*records)) {
            if (inUseElsewhere(kept)) {
                recorded.push_back(kept);
                continue;
            }
            // Only the very folder recorded: one put in its place by name is not the daemon's.
            UniqueFd fd(
                ::openat(runFolder, kept.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat info;
            if (!fd || ::fstat(fd.get(), &info) != 0 || !kept.identity.matches(info) || info.st_uid != 0 ||
                (info.st_mode & 07777) != 0700) {
                continue;
            }
            folders.push_back(std::unique_ptr<PrivateRunFolder>(new PrivateRunFolder(
                runFolder, runPath, kept.name, std::move(fd), info.st_dev, info.st_ino)));
            recorded.push_back({kept.name, kept.identity, ::getpid()});
        }
        writeKept(*records, recorded);
    }
    for (auto& folder : folders) {
        int budget = removalBudget;
        for (const std::string& entry : namesIn(folder->fd(), removalBudget)) {
            struct stat info;
            if (::fstatat(folder->fd(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const std::string from = folder->path() + "/" + entry;
            // A start killed midway left its socket here, bound, and maybe others' sockets it
            // had moved aside; root's other things stay whole.
            if (info.st_uid == 0) {
                removeIfDeadSocket(folder->fd(), entry, from);
                continue;
            }
            if (budget <= 0) break;
            folder->removeOthers(entry, from, budget, 0);
        }
    }
}

}  // namespace halvex
