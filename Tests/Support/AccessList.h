#pragma once

#include <sys/types.h>

#include <string>

namespace halvex::test {

/// Gives `path` an access list that lets the user `uid` (or, with `group`, the group `uid`)
/// write it, as `setfacl -m u:UID:rwx` does: the mode's group bits become the list's mask,
/// rwx, so `ls -l` shows the group able to write. False when the file system refused it.
bool grantWrite(const std::string& path, unsigned id, bool group = false);

/// Takes away the access list of `path`, leaving its mode alone; false when one is left.
bool clearAccessList(const std::string& path);

}  // namespace halvex::test
