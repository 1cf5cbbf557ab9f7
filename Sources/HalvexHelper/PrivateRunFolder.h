#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "HalvexHelper/FileIdentity.h"
#include "Platform/UniqueFd.h"

namespace halvex {

/// Where a file keeps its access list beyond the mode.
inline constexpr const char* accessListAttribute = "system.posix_acl_access";

/// A folder of root's own (mode 0700) made inside the run folder, which others may be
/// able to write: there the daemon finishes its socket before moving it into place, and
/// moves whatever it finds at one of its paths before deciding what to do with it, where
/// nobody else can reach it. The folder is verified and then used only through its own
/// descriptor, so that swapping it for another by name changes nothing.
///
/// What is moved in here is removed when the daemon made it or another user owns it (a
/// folder of theirs emptied entry by entry, each moved in here first, within bounds), or when
/// it is a socket of root's that nothing listens on; what else is root's is kept intact. The
/// folder is recorded as soon as it is made: one left holding something, or left behind by a
/// daemon killed while it used it, is finished by the next start.
class PrivateRunFolder {
public:
    /// Makes one in the folder open as `parent` (whose path, for the log, is
    /// `parentPath`); nothing when every try was swapped or failed, with the system's text
    /// in `error`.
    static std::unique_ptr<PrivateRunFolder> make(int parent, const std::string& parentPath,
                                                  std::string& error);
    /// Removes the folder when it is empty and still has its name; else keeps and records it.
    ~PrivateRunFolder();
    PrivateRunFolder(const PrivateRunFolder&) = delete;
    PrivateRunFolder& operator=(const PrivateRunFolder&) = delete;

    int fd() const { return fd_.get(); }
    /// A path that reaches the folder itself wherever it has been moved (through this
    /// process's descriptor table), for calls that take only a path, such as bind().
    std::string pathByDescriptor() const;

    /// Moves `name` of the folder open as `parent` in here, under a fresh name; nothing,
    /// with errno set, when it could not (ENOENT: nothing was there).
    std::optional<std::string> moveIn(int parent, const std::string& name);
    /// Removes `entry` (moved in here from `from`) when it is `ours` or another user's,
    /// and keeps it, logged, when it is root's.
    void settle(const std::string& entry, std::optional<FileIdentity> ours, const std::string& from);
    /// `moveIn` then `settle`: false, with errno set, when nothing could be moved; true
    /// also when nothing was there.
    bool take(int parent, const std::string& name, std::optional<FileIdentity> ours, const std::string& from);
    /// Puts `entry` back as `name` of `parent`, unless something is there again.
    bool moveBack(const std::string& entry, int parent, const std::string& name);

    /// At start: finishes the folders that earlier runs kept or left in the run folder open
    /// as `runFolder` (path `runPath`), but for those another running process still uses:
    /// what is not root's goes, within bounds, and so do root's sockets that nothing listens
    /// on; a folder left empty goes too.
    static void finishKept(int runFolder, const std::string& runPath);

private:
    PrivateRunFolder(int parent, std::string parentPath, std::string name, UniqueFd fd, dev_t device,
                     ino_t inode);

    /// Removes `entry` of this folder, which another user owns: a folder of theirs is
    /// emptied by moving each of its entries in here and settling it in turn. False when
    /// `entry` itself stays.
    bool removeOthers(const std::string& entry, const std::string& from, int& budget, int depth);
    std::string freshEntry();
    /// Records the folder as made by `user` (0: kept for the next start); logs a failure.
    void record(pid_t user) const;
    /// Drops the folder from the record.
    void forget() const;
    std::string path() const { return parentPath_ + "/" + name_; }

    int parent_;
    std::string parentPath_;
    std::string name_;
    UniqueFd fd_;
    dev_t device_;
    ino_t inode_;
};

}  // namespace halvex
