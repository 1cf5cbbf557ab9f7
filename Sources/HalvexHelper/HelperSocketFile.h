#pragma once

#include <sys/types.h>

#include <string>

#include "Platform/Socket/UnixSocket.h"

namespace halvex {

/// The daemon's socket file: born with its mode and owned by root, with nothing done to
/// it by path that a link planted in a run folder others can write could redirect, and
/// recognised again before it is removed, so that a daemon started later keeps its own.
class HelperSocketFile {
public:
    /// Binds `socket` at `path` with `mode`, owned by root. Logs and throws
    /// HelperStartupError (status 2) when it cannot, or when the path then holds anything
    /// but that socket with that owner and mode.
    static HelperSocketFile bind(UnixSocket& socket, const std::string& path, mode_t mode);

    HelperSocketFile() = default;

    /// True while the path still holds the socket file bound here.
    bool isAtPath() const;
    /// Removes the file when it is still the one bound here.
    void remove() const;

private:
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool bound_ = false;
};

}  // namespace halvex
