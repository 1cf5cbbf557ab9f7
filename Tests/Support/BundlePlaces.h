#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/AccessList.h"
#include "Support/LocalAccounts.h"

namespace halvex::test {

/// A folder that holds the application's bundle, and whether the daemon's install is
/// offered from there.
struct BundlePlace {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool offered;
    /// The folder's group: the one numbered as its owner unless given.
    std::optional<gid_t> group = std::nullopt;
    /// A user that the folder's access list lets write it.
    std::optional<uid_t> listedWriter = std::nullopt;

    /// Gives `folder` to this place's owner and group with this place's mode and access
    /// list; false when that failed.
    bool hold(const std::string& folder) const {
        return clearAccessList(folder) && ::chown(folder.c_str(), owner, group.value_or(owner)) == 0 &&
               ::chmod(folder.c_str(), mode) == 0 && (!listedWriter || grantWrite(folder, *listedWriter));
    }
};

/// The places to try: the user's own folder (group-writable or not), a folder everyone may
/// write with and without the sticky bit, one whose access list lets another user write it
/// (`ls -l` shows only the group able to), and, where the test runs as root and may give
/// folders away, root's folder, another user's, and one that a group with another member
/// may write.
inline std::vector<BundlePlace> bundlePlaces() {
    const uid_t me = ::getuid();
    constexpr uid_t other = 65534;
    std::vector<BundlePlace> places = {
        {"the user's own folder", me, 0755, true},
        {"a group-writable folder of the user's", me, 0775, true},
        {"a sticky folder everyone may write", me, 01777, true},
        {"a folder everyone may write", me, 0777, false},
        {"a folder another user may write by its access list", me, 0755, false, std::nullopt, other},
    };
    if (::geteuid() == 0) {
        places.push_back({"root's folder", 0, 0755, true});
        places.push_back({"another user's folder", other, 0755, false});
        if (const auto shared = groupOfAnotherUser(me)) {
            places.push_back({"a folder a group with another member may write", me, 0775, false, shared});
        }
    }
    return places;
}

/// Why the places of root and of another user were left out.
inline constexpr const char* placesNeedRoot = "giving a folder to root or to another user needs root";

}  // namespace halvex::test
