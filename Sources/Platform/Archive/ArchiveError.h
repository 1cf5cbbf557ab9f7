#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// An archive could not be unpacked: it is not a zip libarchive can read (`code` is
/// its error number), its central directory is not one whole directory just before its
/// end record or its end records could be taken for different directories, an entry
/// would have left its folder, is not a plain file, folder or link or repeats a name, or
/// the archive went past a bound.
class ArchiveError : public std::runtime_error {
public:
    enum class Kind { libarchive, malformed, unsafeEntry, overBounds };
    ArchiveError(Kind kind, int code, const std::string& text)
        : std::runtime_error(text), kind(kind), code(code) {}
    Kind kind;
    int code;
};

}  // namespace halvex
