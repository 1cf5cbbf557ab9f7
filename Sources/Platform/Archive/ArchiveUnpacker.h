#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Platform/Archive/ArchiveError.h"

namespace halvex {

/// What one archive may unpack to, counted on what is really written (the sizes an
/// archive declares are never believed).
struct UnpackBounds {
    std::int64_t bytes = std::int64_t{1} << 30;
    /// Entries, counted in the central directory before a reader loads it and again as
    /// they are read.
    std::int64_t entries = 65536;
    /// The central directory's bytes: room for every entry's header with a long name.
    std::int64_t directoryBytes = std::int64_t{64} << 20;
    /// Folder levels below the unpack folder.
    int depth = 64;
};

/// Unpacks a zip archive held in memory into a folder that exists and is empty; no
/// other format and no compression filter is read. The central directory is counted
/// from the bytes before it is loaded. Only folders, regular files and links are
/// written, never through a link, and no name twice. A link must lie in a top-level
/// folder of the archive and resolve inside that same folder, through the links
/// unpacked before it; the finished tree is checked again as the kernel resolves it.
/// Owners and set-id bits are never restored, nor is the umask applied: folders and
/// files marked executable get 0755, other files 0644. On a throw the folder may hold
/// part of the archive; the caller removes it.
class ArchiveUnpacker {
public:
    static void unpack(std::span<const std::uint8_t> archive, const std::string& folder,
                       const UnpackBounds& bounds = {});
};

}  // namespace halvex
