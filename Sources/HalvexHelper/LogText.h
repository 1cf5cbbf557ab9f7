#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvex {

/// Makes text that a client chose safe to put in a log line: control characters are
/// escaped, so a client cannot start a forged line, and the text is cut to a length that
/// cannot flood the log.
class LogText {
public:
    LogText() = delete;

    /// Longest text kept, in bytes before escaping.
    static constexpr std::size_t maxBytes = 160;

    /// `text` with each control byte written as "\xNN" and cut at `maxBytes` with "…".
    static std::string sanitized(std::string_view text);
};

}  // namespace halvex
