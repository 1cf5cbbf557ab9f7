#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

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

    /// What is at the name itself (a link is not followed); nothing when nothing is.
    std::optional<struct stat> status() const;
    /// Removes whatever is at the name: a folder with everything in it, moved first into
    /// a private folder of root's where nobody can add to it. True when nothing is left
    /// at the name; false with errno set when something stays.
    bool remove() const;

private:
    std::string path_;
    std::string name_;
    UniqueFd folder_;
    int openError_ = 0;
};

}  // namespace halvex
