#pragma once

#include <string>

namespace halvex {

/// The running boot of the machine.
class BootSession {
public:
    /// An identifier that differs from one boot to the next; "" when the system gives none.
    static std::string identifier();
};

}  // namespace halvex
