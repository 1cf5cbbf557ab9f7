#pragma once

#include <functional>
#include <optional>
#include <string>

namespace halvex {

/// Runs `operation` and returns the user's text of what it threw (its `what()`),
/// or nothing when it succeeded. Lets the engine turn every hardware failure
/// into state and events without ever throwing.
std::optional<std::string> failureOf(const std::function<void()>& operation) noexcept;

}  // namespace halvex
