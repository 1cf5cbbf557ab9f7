#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// A misuse of the queue layer or a failure of the facility under it; the text says which.
class DispatchError : public std::runtime_error {
public:
    explicit DispatchError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace halvex
