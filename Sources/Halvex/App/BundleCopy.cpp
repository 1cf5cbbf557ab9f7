/*
 * Copies, deletes and strips an attribute from whole trees, by walking them recursively with calls
 * that look at a link itself and not at its target. Copying is strict: the first error throws
 * through every level up to copyTree, which clears what was made and passes the error on. Removal
 * and attribute stripping carry on past failures instead. Content, modes and link targets are what
 * a copy carries over; owners, times and extended attributes are not set.
 */
#include "Halvex/App/BundleCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"

namespace halvex {
namespace {

// The error is a parameter because some refusals, such as ENOTSUP for a special file, follow no
// failed call.
[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// The names are collected and the folder closed before the caller descends, so a deep tree does
// not hold a descriptor open per level.
std::vector<std::string> entries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) fail(errno, "cannot read " + folder);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Following either of these would make the recursion endless or lead it out of the tree.
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

void copyFile(const std::string& from, const std::string& to, mode_t mode) {
    // What was a regular file when looked at may be a FIFO by now: it is opened without
    // waiting, and copied only if it still is one. Nothing is held in memory, so no size
    // bound beyond the disk's own.
    auto opened = RegularFile::open(from, {.limit = std::numeric_limits<std::size_t>::max()});
    if (opened.result == RegularFile::Result::notRegular)
        fail(ENOTSUP, "cannot copy the special file " + from);
    if (opened.result != RegularFile::Result::read) fail(errno, "cannot read " + from);
    const UniqueFd in = std::move(opened.fd);
    // O_EXCL refuses a name that already exists, links included. The file stays private to its
    // owner until its content is complete.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) fail(errno, "cannot write " + to);
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(errno, "cannot read " + from);
        if (got == 0) break;
        // A write may take only part of the buffer: after 40000 of 65536 bytes, the next one sends
        // the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) fail(errno, "cannot write " + to);
            done += put;
        }
    }
    // Set at the end and by fchmod, which the umask does not narrow. The mask drops the file type
    // bits, so 0100755 becomes 0755.
    if (::fchmod(out.get(), mode & 07777) != 0) fail(errno, "cannot set the mode of " + to);
}

void copyItem(const std::string& from, const std::string& to) {
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0) fail(errno, "cannot read " + from);
    if (S_ISLNK(info.st_mode)) {
        // Some file systems report a size of 0 for a link, hence the floor of 4096. readlink adds
        // no terminating zero, so the returned length bounds the string.
        std::vector<char> target(std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, 4096));
        const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
        if (length < 0) fail(errno, "cannot read the link " + from);
        if (::symlink(std::string(target.data(), static_cast<size_t>(length)).c_str(), to.c_str()) != 0)
            fail(errno, "cannot make the link " + to);
    } else if (S_ISDIR(info.st_mode)) {
        // Open to the owner whatever the source's mode, so that the contents can be created
        // inside.
        if (::mkdir(to.c_str(), 0700) != 0) fail(errno, "cannot make " + to);
        for (const auto& name : entries(from)) copyItem(from + "/" + name, to + "/" + name);
        // The folder's own mode last, so a read-only folder still takes its contents.
        if (::chmod(to.c_str(), info.st_mode & 07777) != 0) fail(errno, "cannot set the mode of " + to);
    } else if (S_ISREG(info.st_mode)) {
        copyFile(from, to, info.st_mode);
    } else {
        fail(ENOTSUP, "cannot copy the special file " + from);
    }
}

void removeAttributeFrom(const std::string& path, const std::string& name) {
    ::lremovexattr(path.c_str(), name.c_str());
    struct stat info;
    // lstat reports a link to a folder as a link, so the walk stays inside the tree.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    // Caught at each level, so an unreadable folder costs only its own contents and its siblings
    // are still visited.
    try {
        for (const auto& entry : entries(path)) removeAttributeFrom(path + "/" + entry, name);
    } catch (const std::system_error&) {
    }
}

}  // namespace

void BundleCopy::copyTree(const std::string& source, const std::string& destination) {
    try {
        copyItem(source, destination);
    } catch (...) {
        removeTree(destination);
        throw;
    }
}

void BundleCopy::removeTree(const std::string& path) {
    std::error_code ignored;
    // Read-only folders must open up before their contents can go.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                                 ignored);
    // The iterator enters a folder only on the next increment, so opening it up in the loop body
    // comes in time.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, and so would the permission change: without the second test
        // a link could alter a folder outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path, ignored);
}

void BundleCopy::removeAttribute(const std::string& root, const std::string& name) {
    removeAttributeFrom(root, name);
}

}  // namespace halvex
