#pragma once

#include <cstdlib>
#include <string>

namespace halvex {

/// The value of the environment variable `name`, empty when it is not set.
inline std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace halvex
