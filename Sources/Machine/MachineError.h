#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// A request the simulated laptop refuses; the text says why.
class MachineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace halvex
