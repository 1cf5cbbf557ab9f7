#pragma once

#include <string>

#include "Halvex/Processes/ThrottleSpec.h"
#include "Platform/Uuid.h"

namespace halvex {

/// A rule that applies now but cannot be enforced here, and why; nothing of it is applied.
struct RefusedRule {
    Uuid rule;
    std::string name;
    ThrottleSpec spec;
    int processCount = 0;  ///< the running processes it would cover
    std::string reason;    ///< the user's text, as a refused manual limit gives it

    bool operator==(const RefusedRule&) const = default;
};

}  // namespace halvex
