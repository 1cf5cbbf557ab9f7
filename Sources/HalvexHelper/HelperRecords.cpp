#include "HalvexHelper/HelperRecords.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Platform/RootPrefix.h"

namespace halvex {
namespace {

/// Records are a few dozen bytes; anything longer was not written by the daemon.
constexpr std::size_t maxRecordSize = 1 << 16;

/// A folder of root's that nobody else may write.
bool isRootsAlone(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == 0 && (info.st_mode & 022) == 0;
}

/// Opens `name` of `parent` as a folder, making it with `mode` first when missing, without
/// following a link; invalid with errno set when it is not a folder of root's alone.
UniqueFd openFolder(int parent, const char* name, mode_t mode) {
    if (::mkdirat(parent, name, mode) != 0 && errno != EEXIST) return UniqueFd();
    UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (!fd || ::fstat(fd.get(), &info) != 0) return UniqueFd();
    if (!isRootsAlone(info)) {
        errno = EPERM;
        return UniqueFd();
    }
    return fd;
}

/// Where a record is written before it takes its name.
std::string unfinishedName(const std::string& name) {
    return "." + name + ".new";
}

}  // namespace

std::string HelperRecords::folderPath() {
    return RootPrefix::resolve("/var/db/com.halvex.helper");
}

std::optional<HelperRecords> HelperRecords::open() {
    // The path down to /var is root's to choose (it may be a link on the system).
    const UniqueFd var(::open(RootPrefix::resolve("/var").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!var) return std::nullopt;
    const UniqueFd db = openFolder(var.get(), "db", 0755);
    if (!db) return std::nullopt;
    UniqueFd folder = openFolder(db.get(), "com.halvex.helper", 0700);
    if (!folder) return std::nullopt;
    struct stat info;
    // Made by hand with another mode: nobody but root reads the records either.
    if (::fstat(folder.get(), &info) == 0 && (info.st_mode & 077) != 0) ::fchmod(folder.get(), 0700);
    return HelperRecords(std::move(folder));
}

std::optional<HelperRecords> HelperRecords::openExclusive() {
    auto records = open();
    // An open of its own: the lock belongs to this open, so that it excludes the other
    // threads of this process too.
    while (records && ::flock(records->folder_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return records;
}

std::optional<std::string> HelperRecords::readUnfinished(const std::string& name) const {
    return read(unfinishedName(name));
}

std::optional<std::string> HelperRecords::read(const std::string& name) const {
    const UniqueFd fd(::openat(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > maxRecordSize) return std::nullopt;
    }
}

bool HelperRecords::write(const std::string& name, const std::string& text) const {
    const std::string temporary = unfinishedName(name);
    ::unlinkat(folder_.get(), temporary.c_str(), 0);
    UniqueFd fd(::openat(folder_.get(), temporary.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd.get(), text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int error = errno;
            ::unlinkat(folder_.get(), temporary.c_str(), 0);
            errno = error;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // On disk before it takes the record's name: a crash leaves the old record or the new.
    if (::fsync(fd.get()) != 0 ||
        ::renameat(folder_.get(), temporary.c_str(), folder_.get(), name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder_.get(), temporary.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
}

bool HelperRecords::remove(const std::string& name) const {
    // An unfinished write of it would be read as part of it later.
    ::unlinkat(folder_.get(), unfinishedName(name).c_str(), 0);
    return ::unlinkat(folder_.get(), name.c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace halvex
