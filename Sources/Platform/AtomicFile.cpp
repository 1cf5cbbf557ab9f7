/*
 * Saves a file by filling a hidden sibling and renaming it over the target. AtomicFile::write
 * takes a TemporaryFile through a fixed order: create, set the mode, write, flush, close, rename,
 * commit. A failure up to the rename throws, and unwinding runs the destructor that removes the
 * sibling.
 */
#include "Platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace halvex {
namespace {

// The temporary file must share the target's folder because rename cannot cross file systems.
// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// A temporary file that removes itself unless it was committed by renaming.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
        : path_(folderOf(target) + "/." + nameOf(target) + ".tmp-XXXXXX") {
        // For "/d/a" the template is "/d/.a.tmp-XXXXXX"; mkostemp replaces the X's in place, so
        // path_ then holds the real name.
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        // Kept apart from fd_, which close() resets: a file already closed must still be unlinked
        // when the rename fails.
        created_ = fd_ >= 0;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !committed_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    /// Closes the descriptor, reporting a late write error as close's result.
    bool close() {
        const int result = ::close(fd_);
        // Cleared even when close fails, since Linux has released the number by then and the
        // destructor could otherwise close another thread's descriptor.
        fd_ = -1;
        return result == 0;
    }
    void markCommitted() { committed_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool committed_ = false;
};

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        // write may take only part of the data; the loop goes on with the rest.
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

[[noreturn]] void fail(const std::string& path, int error) {
    throw AtomicFileError("Could not save " + path + ": " + std::strerror(error));
}

}  // namespace

void AtomicFile::write(const std::string& path, std::string_view contents, mode_t mode) {
    TemporaryFile temporary(path);
    // errno is copied into the argument before unwinding, so the destructor's close and unlink
    // cannot change the reported reason.
    if (!temporary.opened()) fail(path, errno);
    // mkostemp creates the file as 0600, and fchmod ignores the umask, so the file gets exactly
    // `mode`.
    if (::fchmod(temporary.fd(), mode) != 0) fail(path, errno);
    if (!writeAll(temporary.fd(), contents)) fail(path, errno);
    // Flushed before the rename, or a crash could leave the final name on incomplete contents.
    if (::fsync(temporary.fd()) != 0) fail(path, errno);
    if (!temporary.close()) fail(path, errno);
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) fail(path, errno);
    temporary.markCommitted();
    // The rename itself must survive a crash too.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace halvex
