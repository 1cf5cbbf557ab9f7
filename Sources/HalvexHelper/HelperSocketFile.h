#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "HalvexHelper/FileIdentity.h"
#include "Platform/Socket/UnixSocket.h"
#include "Platform/UniqueFd.h"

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
    /// whatever was there. Throws HelperStartupError (status 2), unlogged, when it cannot (the
    /// run folder cannot be opened or written, the socket cannot listen, or others keep
    /// putting things in the way), or when the bound file is not that socket with that
    /// owner, mode and no list. `record` names the daemon's record of the file, by which a
    /// later start knows the one a crashed run left; a record that cannot be written is
    /// logged.
    static HelperSocketFile listen(UnixSocket& socket, const std::string& path, mode_t mode, int backlog,
                                   const std::string& record);

    HelperSocketFile() = default;

    /// Whether a socket file was bound here.
    bool valid() const { return handle_ != nullptr; }
    /// True while the path still holds the socket file bound here.
    bool isAtPath() const;
    /// Removes the file when it is still the one bound here.
    void remove() const;
    /// Lets `uid` connect besides root, and nobody else: the file stays root's, and its
    /// access list is written afresh with one entry naming `uid` (none for root), whatever
    /// it held before. The file is reached by the descriptor taken where it was bound,
    /// never by its public path. False, with errno set, when it cannot; whoever was let in
    /// before is then shut out as far as the file allows (its list's mask cleared).
    bool openOnlyTo(uid_t uid) const;

private:
    /// The public path, through the run folder opened when it was bound.
    std::shared_ptr<const RunFolderEntry> entry_;
    FileIdentity identity_;
    std::string record_;
    /// The socket file itself (a path descriptor).
    std::shared_ptr<const UniqueFd> handle_;
};

}  // namespace halvex
