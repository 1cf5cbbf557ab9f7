#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "HalvexHelper/FileIdentity.h"
#include "Platform/UniqueFd.h"

namespace halvex {

/// One of the daemon's fixed paths in a folder that others may be able to write
/// (var/run): the folder is opened once and everything is done relative to it, and
/// nothing found at the name is ever followed.
class RunFolderEntry {
public:
    /// Opens the folder that holds `path`; see `valid()`.
    explicit RunFolderEntry(const std::string& path);

    /// The folder could be opened; otherwise `openError()` is its errno.
    bool valid() const { return folder_.valid(); }
    int openError() const { return openError_; }
    int folder() const { return folder_.get(); }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    /// The path of the folder that holds it.
    const std::string& folderPath() const { return folderPath_; }

    /// Only root may add, remove or rename entries in the folder: root owns it, neither
    /// its group nor others may write it, and it carries no access ACL. False when the
    /// folder could not be opened or looked at.
    bool writableByRootAlone() const;
    /// What is at the name itself (a link is not followed); nothing when nothing is.
    std::optional<struct stat> status() const;
    /// Frees the name. Whatever is there is first moved into a private folder of root's,
    /// where nobody can swap it, and looked at there: the daemon's own file (`ours`) and
    /// anything of another user's (a folder with everything in it) are removed; anything
    /// else of root's is kept there intact and logged. True when the name was freed;
    /// false with errno set when something stays.
    bool clear(std::optional<FileIdentity> ours = std::nullopt) const;
    /// Removes the daemon's own file `ours` from the name; anything else found there is
    /// put back, or, when something new took the name meanwhile, dealt with as `clear()`
    /// does.
    void removeIfOurs(FileIdentity ours) const;

private:
    std::string path_;
    std::string folderPath_;
    std::string name_;
    UniqueFd folder_;
    int openError_ = 0;
};

}  // namespace halvex
