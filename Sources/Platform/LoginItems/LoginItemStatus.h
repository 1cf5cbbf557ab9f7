#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace halvex {

/// How the system's login-item service sees an item: the application's own launch at
/// login, or a background job such as the daemon's.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

/// The name of a status, for logs and tests.
std::string_view loginItemStatusName(LoginItemStatus status);

/// A login-item registration failed; the text says why.
class LoginItemError : public std::runtime_error {
public:
    explicit LoginItemError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace halvex
