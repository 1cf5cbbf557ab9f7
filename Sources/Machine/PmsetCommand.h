#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "Machine/PowerSettings.h"

namespace halvex {

/// The pmset stand-in: `pmset -g` prints the laptop's power settings in the real tool's
/// shape; `pmset -a disablesleep 0|1` and `pmset -a lowpowermode 0|1` (several pairs may
/// follow one -a) change them, for root only.
class PmsetCommand {
public:
    /// `euid` is the effective user the program runs as.
    PmsetCommand(std::ostream& out, std::ostream& err, uid_t euid) : out_(out), err_(err), euid_(euid) {}

    /// Runs with the arguments after the program name; the exit status.
    int run(const std::vector<std::string>& args);

    /// What `pmset -g` prints for `settings`: name and value separated by tabs.
    static std::string report(const PowerSettings& settings);

private:
    int change(const std::vector<std::string>& pairs);
    int fail(const std::string& text);

    std::ostream& out_;
    std::ostream& err_;
    uid_t euid_;
};

}  // namespace halvex
