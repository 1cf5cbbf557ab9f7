#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace halvex {

/// An archive could not be unpacked: libarchive failed (`code` is its error number),
/// or an entry would have left the folder or is not a plain file, folder or link.
class ArchiveError : public std::runtime_error {
public:
    enum class Kind { libarchive, unsafeEntry };
    ArchiveError(Kind kind, int code, const std::string& text)
        : std::runtime_error(text), kind(kind), code(code) {}
    Kind kind;
    int code;
};

/// Unpacks an archive held in memory into a folder that exists and is empty. Only
/// folders, regular files and links that stay inside the folder are written; absolute
/// paths, "..", links that lead out, hard links, devices and pipes stop the unpacking.
/// Owners and set-id bits are never restored; files get their permission bits.
class ArchiveUnpacker {
public:
    static void unpack(std::span<const std::uint8_t> archive, const std::string& folder);
};

}  // namespace halvex
