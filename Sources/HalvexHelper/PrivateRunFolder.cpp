#include "HalvexHelper/PrivateRunFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace halvex {
namespace {

/// Fresh names tried before giving up on a run folder where every one is swapped.
constexpr int attempts = 16;
/// Entries removed from one thing moved aside, and how deep: a tree another user built
/// to keep the daemon busy is left, whole, in the private folder instead.
constexpr int removalBudget = 10000;
constexpr int maxDepth = 64;

std::string randomName() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::string name = ".hx-";
    for (int i = 0; i < 10; ++i) name += letters[source() % (sizeof letters - 1)];
    return name;
}

}  // namespace

PrivateRunFolder::PrivateRunFolder(int parent, std::string name, UniqueFd fd, dev_t device, ino_t inode)
    : parent_(parent), name_(std::move(name)), fd_(std::move(fd)), device_(device), inode_(inode) {}

std::unique_ptr<PrivateRunFolder> PrivateRunFolder::make(int parent, std::string& error) {
    error.clear();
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
            (info.st_mode & 07777) == 0700) {
            return std::unique_ptr<PrivateRunFolder>(
                new PrivateRunFolder(parent, name, std::move(fd), info.st_dev, info.st_ino));
        }
        error = "the private folder was replaced";
    }
    return nullptr;
}

PrivateRunFolder::~PrivateRunFolder() {
    for (int index = 0; index < taken_; ++index) {
        int budget = removalBudget;
        removeTree(fd_.get(), "aside-" + std::to_string(index), device_, budget);
    }
    struct stat info;
    if (::fstatat(parent_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == device_ &&
        info.st_ino == inode_) {
        ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
    }
}

std::string PrivateRunFolder::pathByDescriptor() const {
    return "/proc/self/fd/" + std::to_string(fd_.get());
}

bool PrivateRunFolder::takeAndRemove(int parent, const std::string& name) {
    const std::string aside = "aside-" + std::to_string(taken_);
    if (::renameat(parent, name.c_str(), fd_.get(), aside.c_str()) != 0) return false;
    ++taken_;
    int budget = removalBudget;
    removeTree(fd_.get(), aside, device_, budget);
    return true;
}

bool PrivateRunFolder::removeTree(int folder, const std::string& name, dev_t device, int& budget, int depth) {
    if (--budget < 0) return false;
    if (::unlinkat(folder, name.c_str(), 0) == 0) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    if (depth >= maxDepth) return false;
    UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    // Another file system mounted there is not walked into.
    if (!fd || ::fstat(fd.get(), &info) != 0 || info.st_dev != device) return false;
    std::vector<std::string> names;
    {
        DIR* listing = ::fdopendir(::dup(fd.get()));
        if (listing == nullptr) return false;
        ::rewinddir(listing);
        while (const dirent* entry = ::readdir(listing)) {
            const std::string child = entry->d_name;
            if (child == "." || child == "..") continue;
            if (static_cast<int>(names.size()) >= budget) break;
            names.push_back(child);
        }
        ::closedir(listing);
    }
    for (const std::string& child : names) {
        if (!removeTree(fd.get(), child, device, budget, depth + 1)) return false;
    }
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace halvex
