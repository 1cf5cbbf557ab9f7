#pragma once

#include <string_view>

namespace halvex {

/// The system-wide notification center: names posted without payload, delivered at once.
class DarwinNotify {
public:
    DarwinNotify() = delete;

    /// Posts `name`; false when the system did not take it.
    static bool post(std::string_view name);
};

}  // namespace halvex
