#pragma once

namespace halvex {

/// Whether `c` sets or marks a writing direction: the embeddings, overrides and their end
/// (U+202A to U+202E), the isolates (U+2066 to U+2069) and the marks (U+200E, U+200F and
/// U+061C). Outside text (a process's name, an update's notes) that carries one can make
/// what is drawn or pasted around it read in another order than it was written: a mark
/// alone turns "1.2 3.4 5.6" into "5.6 3.4 1.2" between two right-to-left marks.
/// The one list of them: the views remove them, the process report shows them as escapes.
constexpr bool isDirectionControl(char32_t c) {
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f ||
           c == 0x061c;
}

}  // namespace halvex
