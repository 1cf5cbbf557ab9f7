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

    /// Throws `line` as the error of a socket that cannot be set up (status 2); the caller
    /// logs it, as the end of the daemon or as one socket it does without.
    [[noreturn]] static void socketFailure(const std::string& line) { throw HelperStartupError(2, line); }

    /// Logs `line` and throws it as the error of a socket that cannot be set up (status 2).
    [[noreturn]] static void logAndThrow(const std::string& line) {
        HXLog::file(line);
        socketFailure(line);
    }

private:
    int exitStatus_;
};

}  // namespace halvex
