#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace halvex {

/// An archive could not be unpacked: it is not a zip libarchive can read (`code` is
/// its error number), an entry would have left its folder or is not a plain file,
/// folder or link, or the archive went past a bound.
class ArchiveError : public std::runtime_error {
public:
    enum class Kind { libarchive, unsafeEntry, overBounds };
    ArchiveError(Kind kind, int code, const std::string& text)
        : std::runtime_error(text), kind(kind), code(code) {}
    Kind kind;
    int code;
};

/// What one archive may unpack to, counted on what is really written (the sizes an
/// archive declares are never believed).
struct UnpackBounds {
    std::int64_t bytes = std::int64_t{1} << 30;
    std::int64_t entries = 65536;
    /// Folder levels below the unpack folder.
    int depth = 64;
};

/// Unpacks a zip archive held in memory into a folder that exists and is empty; no
/// other format and no compression filter is read. Only folders, regular files and
/// links are written, never through a link. A link must lie in a top-level folder of
/// the archive and resolve inside that same folder, through the links unpacked before
/// it; the finished tree is checked again as the kernel resolves it. Owners and
/// set-id bits are never restored; files get their permission bits. On a throw the
/// folder may hold part of the archive; the caller removes it.
class ArchiveUnpacker {
public:
    static void unpack(std::span<const std::uint8_t> archive, const std::string& folder,
                       const UnpackBounds& bounds = {});
};

}  // namespace halvex
