#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "HalvexHelper/FileIdentity.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {

class RunFolderEntry;

/// The daemon's socket file: bound and given its owner and mode in a private folder of
/// root's (reached through its descriptor), then moved to its public path with one
/// rename, so that nothing at the public path (which others may be able to write) is ever
/// changed or followed; whatever is there, a folder included, gives way (root's own things
/// are kept aside intact). Recognised again before it is removed, so that a daemon started
/// later keeps its own.
class HelperSocketFile {
public:
    /// Binds `socket` at `path` with `mode` and no access list (whatever default the run
    /// folder passes on), owned by root, replacing whatever was there. Logs and throws
    /// HelperStartupError (status 2) when it cannot (the run folder cannot be opened or
    /// written, or others keep putting things in the way), or when the bound file is not
    /// that socket with that owner, mode and no list.
    static HelperSocketFile bind(UnixSocket& socket, const std::string& path, mode_t mode);

    HelperSocketFile() = default;

    /// True while the path still holds the socket file bound here.
    bool isAtPath() const;
    /// Removes the file when it is still the one bound here.
    void remove() const;

private:
    /// The public path, through the run folder opened when it was bound.
    std::shared_ptr<const RunFolderEntry> entry_;
    FileIdentity identity_;
};

}  // namespace halvex
