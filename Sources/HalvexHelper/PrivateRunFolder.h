#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "Platform/UniqueFd.h"

namespace halvex {

/// A folder of root's own (mode 0700) made inside the run folder, which others may be
/// able to write: there the daemon finishes its socket before moving it into place, and
/// moves aside whatever another user left at one of its paths before removing it, where
/// nobody else can reach it. The folder is verified and then used only through its own
/// descriptor, so that swapping it for another by name changes nothing.
class PrivateRunFolder {
public:
    /// Makes one in the folder open as `parent`; nothing when every try was swapped or
    /// failed, with the system's text in `error`.
    static std::unique_ptr<PrivateRunFolder> make(int parent, std::string& error);
    /// Removes whatever is left inside and the folder itself, while it still has its name.
    ~PrivateRunFolder();
    PrivateRunFolder(const PrivateRunFolder&) = delete;
    PrivateRunFolder& operator=(const PrivateRunFolder&) = delete;

    int fd() const { return fd_.get(); }
    /// A path that reaches the folder itself wherever it has been moved (through this
    /// process's descriptor table), for calls that take only a path, such as bind().
    std::string pathByDescriptor() const;

    /// Moves `name` of the folder open as `parent` in here and removes it without
    /// following a link: a folder with everything in it, on the same file system and
    /// within a bound. False (errno set) when it could not be moved; what could not be
    /// removed stays in here.
    bool takeAndRemove(int parent, const std::string& name);

    /// Removes `name` of the folder open as `folder` without following a link, a folder
    /// with what it holds, as far as `budget` entries go and no further than the device
    /// `device`. False when something stays.
    static bool removeTree(int folder, const std::string& name, dev_t device, int& budget, int depth = 0);

private:
    PrivateRunFolder(int parent, std::string name, UniqueFd fd, dev_t device, ino_t inode);

    int parent_;
    std::string name_;
    UniqueFd fd_;
    dev_t device_;
    ino_t inode_;
    int taken_ = 0;
};

}  // namespace halvex
