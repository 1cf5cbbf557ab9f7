/*
 * Turns an operation's exception into optional text, so callers test a value instead of catching.
 */
#include "HalvexCore/Engine/FailureOf.h"

#include <exception>

namespace halvex {

std::optional<std::string> failureOf(const std::function<void()>& operation) noexcept {
    try {
        operation();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        // Reached by thrown objects outside std::exception, which offer no what().
        return std::string("An unknown error occurred");
    }
}

}  // namespace halvex
