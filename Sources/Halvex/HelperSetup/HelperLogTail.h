#pragma once

#include <cstddef>
#include <string>

namespace halvex {

/// The end of the daemon's log for the diagnostics report, read by the application
/// itself: the file is opened without following a link and without waiting (a FIFO put at
/// the path by another user is not waited on), must be a regular file owned by root (the
/// daemon's user), and only its last bytes are read.
class HelperLogTail {
public:
    static constexpr std::size_t maxLines = 25;
    static constexpr std::size_t maxBytes = 64 * 1024;

    /// The last `maxLines` lines of the file at `path` (each with its line feed, as
    /// they stand in the file) from at most its last `maxBytes`; a line cut by that
    /// bound is left out. A text in parentheses when the file cannot be read.
    static std::string lastLines(const std::string& path);

    /// Whether the file at `path` (its link not followed) is a regular file owned by root:
    /// anything else at the path is not the daemon's log and is never shown as it.
    static bool isRootsRegularFile(const std::string& path);
};

}  // namespace halvex
