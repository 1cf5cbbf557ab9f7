#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvex::test {

/// The current test run again, alone, in a fresh copy of this program: as another user, or
/// with files of the test's own bound over the system's. The copy starts from exec, so its
/// test may do all that a test does, which the fork of a process with threads may not.
struct Rerun {
    /// A user the copy runs as, with the same-numbered group and no other groups.
    std::optional<uid_t> user{};
    /// Files bound over others, {file, over}, in a mount namespace of the copy's own.
    std::vector<std::pair<std::string, std::string>> boundFiles{};
    /// Seconds; only a test that hangs, never a loaded machine, runs this out.
    double limit = 120;

    /// Runs the copy; what went wrong there (it could not start, its test failed, was skipped
    /// or did not end in time), with what it printed; empty when its test passed.
    std::string run() const;

    /// Whether this process is such a copy: its test then does what it was run again for.
    static bool inCopy();
};

}  // namespace halvex::test
