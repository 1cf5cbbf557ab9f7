#pragma once

#include <stdexcept>
#include <string>

#include "HalvexCore/Logger/HXLog.h"

namespace halvex {

/// The daemon could not start serving; the text is the line it logged, and the process
/// ends with `exitStatus`.
class HelperStartupError : public std::runtime_error {
public:
    HelperStartupError(int exitStatus, const std::string& text)
        : std::runtime_error(text), exitStatus_(exitStatus) {}

    int exitStatus() const { return exitStatus_; }

    /// Logs `line` and throws it as the error of a socket that cannot be set up (status 2).
    [[noreturn]] static void logAndThrow(const std::string& line) {
        HXLog::file(line);
        throw HelperStartupError(2, line);
    }

private:
    int exitStatus_;
};

}  // namespace halvex
