#pragma once

#include <string>

namespace halvex {

/// Copies a bundle's tree as it is: folders and files keep their modes, links stay
/// links with the same target (never followed, so nothing outside the bundle is
/// copied), and anything else (a socket, a device) stops the copy.
class BundleCopy {
public:
    BundleCopy() = delete;

    /// Copies `source` to `destination`, which must not exist. Throws
    /// std::system_error; a partial copy is removed before it throws.
    static void copyTree(const std::string& source, const std::string& destination);
    /// Removes the tree at `path`, opening its read-only folders first; ignores failures.
    static void removeTree(const std::string& path);
    /// Removes the extended attribute `name` from every item of the tree; ignores failures.
    static void removeAttribute(const std::string& root, const std::string& name);
};

}  // namespace halvex
