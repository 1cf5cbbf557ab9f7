#include "Halvex/HelperSetup/FolderTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <string_view>
#include <vector>

namespace halvex {
namespace {

/// The parts of `path` between slashes, empty ones dropped.
std::vector<std::string> partsOf(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const auto end = path.find('/');
        const auto part = path.substr(0, end);
        if (!part.empty()) parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return parts;
}

bool trusted(const struct stat& info, uid_t user) {
    if (info.st_uid != 0 && info.st_uid != user) return false;
    // Anyone may rename or replace what such a folder holds, unless it is sticky.
    return (info.st_mode & S_IWOTH) == 0 || (info.st_mode & S_ISVTX) != 0;
}

std::string joined(const std::string& folder, const std::string& part) {
    return folder == "/" ? "/" + part : folder + "/" + part;
}

std::string parentOf(const std::string& folder) {
    const auto slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

/// The target of the link at `path`; absent when it cannot be read.
std::optional<std::string> linkTarget(const std::string& path) {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::optional<std::string> FolderTrust::firstUntrusted(const std::string& path, uid_t user) {
    if (!path.starts_with('/')) return path;
    struct stat info;
    if (::lstat("/", &info) != 0 || !trusted(info, user)) return std::string("/");
    // `here` never holds a link: every folder above it and it itself were checked on the way.
    std::string here = "/";
    const auto first = partsOf(path);
    std::deque<std::string> pending(first.begin(), first.end());
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            here = parentOf(here);
            continue;
        }
        const std::string next = joined(here, part);
        if (::lstat(next.c_str(), &info) != 0) return next;
        if (S_ISLNK(info.st_mode)) {
            // The folder that holds the link was checked; the walk goes on where it leads.
            const auto target = ++links > maxLinks ? std::nullopt : linkTarget(next);
            if (!target) return next;
            const auto parts = partsOf(*target);
            pending.insert(pending.begin(), parts.begin(), parts.end());
            if (target->starts_with('/')) here = "/";
            continue;
        }
        if (!S_ISDIR(info.st_mode) || !trusted(info, user)) return next;
        here = next;
    }
    return std::nullopt;
}

}  // namespace halvex
