#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace halvex {

/// Reads whole regular files without ever waiting on anything else found at their path.
class RegularFile {
public:
    enum class Result {
        read,
        missing,     ///< nothing at the path
        notRegular,  ///< a FIFO, a device, a folder, or a link that was not to be followed
        tooLarge,    ///< more than the limit
        failed,      ///< could not be opened or read for another reason
    };

    struct Options {
        /// The most bytes read; a larger file is `tooLarge`.
        std::size_t limit = std::size_t(1) << 20;
        /// Whether a link at the path itself is followed.
        bool followLink = true;
        /// A larger file gives its last `limit` bytes (as they stand when it is opened)
        /// instead of being `tooLarge`.
        bool lastBytes = false;
    };

    /// Reads the file at `path` into `text`. The path is opened first, non-blocking, and
    /// only the opened file's type and size are checked, so that a FIFO swapped in after
    /// any earlier look is never waited on. `info`, when given, gets the opened file's status.
    static Result read(const std::string& path, std::string& text, const Options& options,
                       struct stat* info = nullptr);
};

}  // namespace halvex
