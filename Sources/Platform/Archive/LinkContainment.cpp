#include "Platform/Archive/LinkContainment.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <vector>

#include "Platform/UniqueFd.h"

namespace halvex {

namespace {

namespace fs = std::filesystem;

/// The kernel's own limit on links followed in one lookup.
constexpr int maxLinksFollowed = 40;

std::deque<std::string> components(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> linkTarget(const std::string& path) {
    std::vector<char> buffer(4096);
    while (true) {
        const auto length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

/// Opens `path` below `folder` as the kernel resolves it, refusing any step above
/// `folder` (by "..", an absolute link or a magic link): 0 when it stays below, else errno.
int openBeneath(int folder, const std::string& path) {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    UniqueFd opened(static_cast<int>(::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how)));
    return opened ? 0 : errno;
}

bool linkStaysInside(int top, const std::string& topPath, const fs::path& relative) {
    switch (openBeneath(top, relative.string())) {
        case 0:
            return true;
        case EXDEV:
        case ELOOP:
            return false;
        default: {
            // A link to something that does not exist (yet): where its words lead.
            const auto target = linkTarget(topPath + "/" + relative.string());
            return target && LinkContainment::staysInside(topPath, relative.parent_path().string(), *target);
        }
    }
}

}  // namespace

bool LinkContainment::staysInside(const std::string& root, const std::string& from,
                                  const std::string& target) {
    if (target.empty() || target.front() == '/') return false;
    std::deque<std::string> pending = components(from);
    for (auto& part : components(target)) pending.push_back(std::move(part));
    std::vector<std::string> resolved;
    int linksLeft = maxLinksFollowed;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (resolved.empty()) return false;
            resolved.pop_back();
            continue;
        }
        resolved.push_back(std::move(part));
        std::string path = root;
        for (const auto& name : resolved) path += "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) continue;
        const auto next = linkTarget(path);
        if (--linksLeft < 0 || !next || next->empty() || next->front() == '/') return false;
        resolved.pop_back();
        const auto more = components(*next);
        pending.insert(pending.begin(), more.begin(), more.end());
    }
    return true;
}

std::optional<std::string> LinkContainment::firstEscape(const std::string& folder) {
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const std::string topPath = item.path().string();
        if (item.is_symlink(error)) return topPath;
        if (!item.is_directory(error)) continue;
        UniqueFd top(::open(topPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!top) return topPath;
        for (auto it = fs::recursive_directory_iterator(item.path(), error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_symlink(error) &&
                !linkStaysInside(top.get(), topPath, it->path().lexically_relative(item.path()))) {
                return it->path().string();
            }
        }
        if (error) return topPath;
    }
    if (error) return folder;
    return std::nullopt;
}

}  // namespace halvex
