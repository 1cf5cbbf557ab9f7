#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "HalvexHelper/FileIdentity.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {

class RunFolderEntry;

/// The daemon's socket file: bound, given its owner and mode and made to listen in a private
/// folder of root's (reached through its descriptor), then moved to its public path with one
/// rename, so that a client that finds it there is never refused, and nothing at the public
/// path (which others may be able to write) is ever changed or followed; whatever is there, a
/// folder included, gives way (root's own things are kept aside intact). Recognised again
/// before it is removed, so that a daemon started later keeps its own.
class HelperSocketFile {
public:
    /// Binds `socket` with `mode` and no access list (whatever default the run folder passes
    /// on), owned by root, has it listen with `backlog` and puts it at `path`, replacing
    /// whatever was there. Logs and throws HelperStartupError (status 2) when it cannot (the
    /// run folder cannot be opened or written, the socket cannot listen, or others keep
    /// putting things in the way), or when the bound file is not that socket with that
    /// owner, mode and no list. The socket is recorded as the daemon's own for the next
    /// start; a record that cannot be written is logged.
    static HelperSocketFile listen(UnixSocket& socket, const std::string& path, mode_t mode, int backlog);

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
