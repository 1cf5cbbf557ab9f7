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

    /// Finds the end record where the reader finds it (the last one in the archive's last
    /// 16 KiB, and its zip64 form when a locator stands before it) and walks the headers
    /// of the directory it names. An archive in which readers could take different
    /// directories is refused: a zip64 record the reader would ignore (its locator before
    /// that window, its size field out of the reader's bounds, or the record not whole
    /// before its locator), or a plain end record whose numbers are neither the zip64
    /// markers nor the zip64 values. The directory must lie whole just before the end
    /// records, hold as many headers as they declare, and give each entry a local header
    /// of its own (a reader folds entries that share one, so they would escape the count),
    /// named by one zip64 extra field at most (readers differ in which of several they take).
    /// Throws `ArchiveError`: `overBounds` past `maxEntries` headers or `maxBytes` bytes,
    /// refused before the headers are walked when the end record declares as much;
    /// `malformed` otherwise.
    static ZipDirectory read(std::span<const std::uint8_t> archive, std::uint64_t maxEntries,
                             std::uint64_t maxBytes);
};

}  // namespace halvex
