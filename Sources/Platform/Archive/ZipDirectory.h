#pragma once

#include <cstdint>
#include <span>

namespace halvex {

/// A zip archive's central directory, read from the archive's bytes alone, so that
/// the entries it lists are counted before a reader loads them.
struct ZipDirectory {
    /// Where the first central header starts, and the directory's length in bytes.
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    /// The central headers in it.
    std::uint64_t entries = 0;

    /// Finds the end record (the last one, as the reader does, and its zip64 form when
    /// a locator stands before it) and walks the headers of the directory it names.
    /// The directory must lie whole just before the end records, hold as many headers
    /// as they declare, and give each entry a local header of its own (a reader folds
    /// entries that share one, so they would escape the count). Throws `ArchiveError`:
    /// `overBounds` past `maxEntries` headers or `maxBytes` bytes, refused before the
    /// headers are walked when the end record declares as much; `malformed` otherwise.
    static ZipDirectory read(std::span<const std::uint8_t> archive, std::uint64_t maxEntries,
                             std::uint64_t maxBytes);
};

}  // namespace halvex
