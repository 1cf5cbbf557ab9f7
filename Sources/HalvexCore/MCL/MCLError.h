#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// An error whose message is ready for the user: the native charge limit's
/// failures and every user-facing hardware failure.
class MCLError : public std::runtime_error {
public:
    explicit MCLError(std::string message) : std::runtime_error(message), message_(std::move(message)) {}
    const std::string& message() const { return message_; }
    /// The same text as `message()`.
    const std::string& description() const { return message_; }

private:
    std::string message_;
};

}  // namespace halvex
