#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// A protocol line that cannot be read as the expected message; the text says why.
class HelperDecodingError : public std::runtime_error {
public:
    explicit HelperDecodingError(const std::string& description) : std::runtime_error(description) {}
};

/// A message that cannot be written as JSON (a date that is not a finite number).
class HelperEncodingError : public std::runtime_error {
public:
    explicit HelperEncodingError(const std::string& description) : std::runtime_error(description) {}
};

}  // namespace halvex
