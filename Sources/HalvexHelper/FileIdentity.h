#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace halvex {

/// Which file a name led to (device and inode), written in the daemon's records so that
/// a later run can tell a file it made from one that was put in its place.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    static FileIdentity of(const struct stat& info) { return {info.st_dev, info.st_ino}; }
    bool matches(const struct stat& info) const { return info.st_dev == device && info.st_ino == inode; }

    /// "device inode", as the records hold it.
    std::string text() const;
    /// Reads `text()` back; nothing when the text is not that.
    static std::optional<FileIdentity> parse(const std::string& text);
};

}  // namespace halvex
