/*
 * Judges whether symbolic links lead out of a folder. staysInside walks a target's text through
 * what is on disk, while firstEscape scans a finished tree and has the kernel resolve each link
 * through openat2. When the kernel gives neither success nor a containment error, the scan falls
 * back on staysInside.
 */
#include "Platform/Archive/LinkContainment.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "Platform/PathWalk.h"
#include "Platform/UniqueFd.h"

namespace halvex {

namespace {

namespace fs = std::filesystem;

/// Opens `path` below `folder` as the kernel resolves it, refusing any step above
/// `folder` (by "..", an absolute link or a magic link): 0 when it stays below, else errno.
int openBeneath(int folder, const std::string& path) {
    open_how how{};
    // O_PATH only resolves the name, so a link to a FIFO or a device neither blocks nor starts
    // anything.
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    UniqueFd opened(static_cast<int>(::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how)));
    return opened ? 0 : errno;
}

bool linkStaysInside(int top, const std::string& topPath, const fs::path& relative) {
    // EXDEV reports a step above the folder, ELOOP a loop or a magic link. Other errors, such as
    // ENOENT for a dangling link, leave the question open.
    switch (openBeneath(top, relative.string())) {
        case 0:
            return true;
        case EXDEV:
        case ELOOP:
            return false;
        default: {
            // A link to something that does not exist (yet): where its words lead.
            const auto target = PathWalk::linkTarget(topPath + "/" + relative.string());
            return target && LinkContainment::staysInside(topPath, relative.parent_path().string(), *target);
        }
    }
}

}  // namespace

bool LinkContainment::staysInside(const std::string& root, const std::string& from,
                                  const std::string& target) {
    // Joined to `from`, an absolute target would read as a path below `root`, so it is refused
    // before the join.
    if (target.empty() || target.front() == '/') return false;
    return PathWalk::beneath(root, from + "/" + target).end == PathWalk::End::reached;
}

std::optional<std::string> LinkContainment::firstEscape(const std::string& folder) {
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const std::string topPath = item.path().string();
        // Tested before is_directory, which follows links and would take a link to a folder for a
        // folder.
        if (item.is_symlink(error)) return topPath;
        if (!item.is_directory(error)) continue;
        UniqueFd top(::open(topPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!top) return topPath;
        // The iterator does not enter linked folders, so a loop of links cannot trap the walk.
        for (auto it = fs::recursive_directory_iterator(item.path(), error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_symlink(error) &&
                !linkStaysInside(top.get(), topPath, it->path().lexically_relative(item.path()))) {
                return it->path().string();
            }
        }
        // A failed increment turns the iterator into the end one, so without this test a half-read
        // tree would pass as fully checked.
        if (error) return topPath;
    }
    if (error) return folder;
    return std::nullopt;
}

}  // namespace halvex
