#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "Platform/UniqueFd.h"

namespace halvex {

/// Reads whole regular files without ever waiting on anything else found at their path.
/// Every file the application reads from a folder that someone else could have put
/// things in (the user's own folders included) goes through here.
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
        /// Whether a link at the path itself is followed: not unless asked, since whoever
        /// could put a link there would choose what is read.
        bool followLink = false;
        /// A larger file gives its last `limit` bytes (as they stand when it is opened)
        /// instead of being `tooLarge`.
        bool lastBytes = false;
    };

    /// A file opened for reading by `open`.
    struct Opened {
        /// `read` when `fd` holds the file, open for reading; otherwise why it does not.
        Result result = Result::failed;
        UniqueFd fd;
        /// The opened file's status (all zero when the path could not be opened).
        struct stat info {};
    };

    /// Reads the file at `path` into `text`. The path is opened first, non-blocking, and
    /// only the opened file's type and size are checked, so that a FIFO swapped in after
    /// any earlier look is never waited on. `info`, when given, gets the opened file's status
    /// (all zero when the path could not be opened).
    static Result read(const std::string& path, std::string& text, const Options& options,
                       struct stat* info = nullptr);

    /// Opens the file at `path` the same way, for a caller that reads it in pieces (a copy,
    /// a comparison): a file larger than `options.limit` is `tooLarge` (`lastBytes` is not
    /// used here).
    static Opened open(const std::string& path, const Options& options);
};

}  // namespace halvex
