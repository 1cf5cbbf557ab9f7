#pragma once

#include <string>

namespace halvex {

/// Identifiers of protocol messages.
struct HelperIdentifier {
    HelperIdentifier() = delete;

    /// A new random UUID in its 36-character upper-case text form.
    static std::string fresh();
};

}  // namespace halvex
