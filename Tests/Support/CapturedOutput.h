#pragma once

#include <cstddef>
#include <string>

#include "Platform/UniqueFd.h"

namespace halvex::test {

/// What a child process writes to one of its streams, kept in an unlinked temporary file:
/// the child never blocks on it however much it writes, and it can be read at any time.
class CapturedOutput {
public:
    /// Throws when no temporary file can be made.
    CapturedOutput();

    /// The descriptor to hand the child as the stream.
    int fd() const { return file_.get(); }
    /// The last `limit` bytes written so far, without blank lines around them.
    std::string tail(std::size_t limit = 2000) const;
    /// `what` happened to the child, followed by what it wrote (or that it wrote nothing).
    std::string saying(const std::string& what) const;

private:
    UniqueFd file_;
};

}  // namespace halvex::test
