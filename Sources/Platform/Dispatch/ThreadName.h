#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvex {

/// Names threads after their queue; Linux keeps only 15 bytes of a thread name.
class ThreadName {
public:
    static constexpr std::size_t maxBytes = 15;

    /// `label` cut to at most `maxBytes` bytes, never inside a UTF-8 character.
    static std::string shortened(std::string_view label);
    /// Names the calling thread after `label` (shortened).
    static void setCurrent(std::string_view label);
    /// The calling thread's name as the system keeps it.
    static std::string current();
};

}  // namespace halvex
