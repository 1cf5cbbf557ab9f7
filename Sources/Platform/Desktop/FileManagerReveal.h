#pragma once

#include <string>

namespace halvex {

/// Shows an item in the desktop's file manager: selected in its folder through the
/// file manager's session-bus service, else the folder opened. Returns at once;
/// failures are ignored (nothing more can be done for the user).
struct FileManagerReveal {
    /// Shows it from a worker thread.
    static void reveal(const std::string& path);
    /// Shows it on the calling thread, each program given `timeLimit` seconds.
    static void show(const std::string& path);

    static constexpr double timeLimit = 10;
};

}  // namespace halvex
