#pragma once

#include <string_view>

namespace halvex {

/// The charging core's version, compiled into the library.
class HalvexVersion {
public:
    HalvexVersion() = delete;
    static const std::string_view string;
    static const std::string_view build;
};

}  // namespace halvex
