#pragma once

#include <optional>
#include <string>

namespace halvex {

/// Whether links stay inside a folder, judged by where they lead on disk rather than
/// by the text of their targets: a ".." after a link climbs from where the link led.
class LinkContainment {
public:
    LinkContainment() = delete;

    /// Whether `target`, read from the folder `from` (a path relative to `root`), leads
    /// to `root` or below it, following the links already under `root` as the kernel
    /// would and reading what does not exist yet as plain names. An absolute target, a
    /// loop of links or a climb above `root` is outside.
    static bool staysInside(const std::string& root, const std::string& from, const std::string& target);

    /// The first link below `folder` that resolves outside its own top-level item, in
    /// the kernel's own resolution (a link at the top level has no folder to stay in);
    /// none when every link stays inside. A top-level item that is itself a link counts.
    static std::optional<std::string> firstEscape(const std::string& folder);
};

}  // namespace halvex
