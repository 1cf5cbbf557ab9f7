#pragma once

#include <exception>
#include <string>

namespace halvex {

/// The daemon's own error: one message, which is what a failed command's reply carries.
class HelperFailure : public std::exception {
public:
    explicit HelperFailure(std::string message) : message_(std::move(message)) {}

    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace halvex
