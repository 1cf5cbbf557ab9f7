#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace halvex::test {

/// A folder that holds the application's bundle, and whether the daemon's install is
/// offered from there.
struct BundlePlace {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool offered;

    /// Gives `folder` to this place's owner with this place's mode; false when that failed.
    bool hold(const std::string& folder) const {
        return ::chown(folder.c_str(), owner, owner) == 0 && ::chmod(folder.c_str(), mode) == 0;
    }
};

/// The places to try: the user's own folder (group-writable or not), a folder everyone may
/// write with and without the sticky bit, and, where the test runs as root and may give
/// folders away, root's folder and another user's.
inline std::vector<BundlePlace> bundlePlaces() {
    const uid_t me = ::getuid();
    std::vector<BundlePlace> places = {
        {"the user's own folder", me, 0755, true},
        {"a group-writable folder of the user's", me, 0775, true},
        {"a sticky folder everyone may write", me, 01777, true},
        {"a folder everyone may write", me, 0777, false},
    };
    if (::geteuid() == 0) {
        places.push_back({"root's folder", 0, 0755, true});
        places.push_back({"another user's folder", 65534, 0755, false});
    }
    return places;
}

/// Why the places of root and of another user were left out.
inline constexpr const char* placesNeedRoot = "giving a folder to root or to another user needs root";

}  // namespace halvex::test
