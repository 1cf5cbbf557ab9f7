#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace halvex {

/// A file could not be saved; the text names the file and the reason.
class AtomicFileError : public std::runtime_error {
public:
    explicit AtomicFileError(const std::string& message) : std::runtime_error(message) {}
};

/// Replaces files whole, so that a reader (or a crash) sees the old contents or
/// the new ones, never a mixture.
class AtomicFile {
public:
    /// Writes `contents` to a temporary file in the folder of `path`, flushes it
    /// to disk, renames it over `path` and flushes the folder. On failure the old
    /// file is untouched, no temporary file remains, and AtomicFileError is thrown.
    static void write(const std::string& path, std::string_view contents, mode_t mode = 0600);
};

}  // namespace halvex
