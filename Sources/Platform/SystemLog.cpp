/*
 * Prints each message to standard error with an explicit length, since a string_view need not be
 * null-terminated.
 */
#include "Platform/SystemLog.h"

#include <cstdio>

namespace halvex {

void SystemLogger::log(std::string_view message) const {
    std::fprintf(stderr, "%s[%s] %.*s\n", subsystem_.c_str(), category_.c_str(),
                 static_cast<int>(message.size()), message.data());
}

}  // namespace halvex
