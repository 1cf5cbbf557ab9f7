#pragma once

#include <optional>
#include <string>

namespace halvex {

/// State of the native charge limit as the smart-charge client reports it.
struct MCLStatus {
    bool supported = false;
    bool enabled = false;
    /// The applied limit in percent; absent when none is applied or it could not be read.
    std::optional<int> appliedLimit;
    /// The client's error text; absent when there was none.
    std::optional<std::string> error;

    bool operator==(const MCLStatus&) const = default;
};

}  // namespace halvex
