#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// The daemon could not start serving; the text is the line it logged, and the process
/// ends with `exitStatus`.
class HelperStartupError : public std::runtime_error {
public:
    HelperStartupError(int exitStatus, const std::string& text)
        : std::runtime_error(text), exitStatus_(exitStatus) {}

    int exitStatus() const { return exitStatus_; }

private:
    int exitStatus_;
};

}  // namespace halvex
