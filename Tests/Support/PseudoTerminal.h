#pragma once

#include <string>

namespace halvex::test {

/// A pseudo-terminal pair from openpty; both ends are closed when the owner goes.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// The device path of the terminal end, for a child to open.
    const std::string& deviceName() const { return name_; }

private:
    int controller_ = -1;
    int terminal_ = -1;
    std::string name_;
};

}  // namespace halvex::test
