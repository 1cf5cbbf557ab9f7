/*
 * Resolves a path one part at a time, following symbolic links itself so that each step can be
 * judged or kept within a top folder. Parts wait in a queue; the walk moves them to a resolved
 * list, where ".." removes the last one and a link is replaced by the parts of its target. The
 * walk ends when the queue is empty or at the first part that breaks a rule, and the result names
 * that place.
 */
#include "Platform/PathWalk.h"

#include <unistd.h>

#include <deque>
#include <string_view>
#include <vector>

namespace halvex {
namespace {

using End = PathWalk::End;

/// The parts of `path` between slashes, empty ones dropped.
std::deque<std::string> partsOf(std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        const auto end = path.find('/');
        const auto part = path.substr(0, end);
        if (!part.empty()) parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return parts;
}

std::string joined(const std::string& top, const std::vector<std::string>& parts) {
    // For top "/" and the parts usr and bin this gives "/usr/bin" rather than "//usr/bin"; with no
    // parts it stays "/".
    std::string path = top == "/" && !parts.empty() ? "" : top;
    for (const auto& part : parts) path += "/" + part;
    return path;
}

/// The one walk behind both kinds: `beneath` bounds it by `top` and reads missing parts
/// as names; otherwise `top` is "/" and the kernel's own rules hold.
PathWalk::Result walk(const std::string& top, const std::string& path, bool beneath,
                      const PathWalk::Judge& judge) {
    std::deque<std::string> pending = partsOf(path);
    // Below `top`: never a link, ".", or "..", so that ".." is a plain step up.
    std::vector<std::string> resolved;
    int links = 0;
    struct stat info {};
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            // Beneath "/srv", the path "a/../.." removes a and then has nothing left to remove, so
            // it is outside. From the root, ".." at "/" stays there, as in the kernel.
            if (!resolved.empty()) {
                resolved.pop_back();
            } else if (beneath) {
                return {End::outside, top};
            }
            continue;
        }
        resolved.push_back(std::move(part));
        const std::string here = joined(top, resolved);
        if (::lstat(here.c_str(), &info) != 0) {
            if (beneath) continue;
            return {End::missing, here};
        }
        const bool last = pending.empty();
        // The judge sees a link itself before its target is read, and `last` is true for a link at
        // the end of the path even though its target's parts are still to come.
        if (judge && !judge({here, info, last})) return {End::refused, here};
        if (S_ISLNK(info.st_mode)) {
            // Counted over the whole walk; a link pointing to itself would otherwise never let the
            // queue run empty.
            if (++links > PathWalk::maxLinks) return {End::tooManyLinks, here};
            const auto target = PathWalk::linkTarget(here);
            if (!target || target->empty()) return {End::unreadableLink, here};
            if (target->front() == '/') {
                if (beneath) return {End::outside, here};
                resolved.clear();
            } else {
                // A relative target starts from the folder holding the link, so the link's own
                // name goes.
                resolved.pop_back();
            }
            const auto more = partsOf(*target);
            // The target's parts go ahead of the rest: for "link/x" with link pointing to "d/e",
            // the queue becomes d, e, x.
            pending.insert(pending.begin(), more.begin(), more.end());
            continue;
        }
        if (!beneath && !last && !S_ISDIR(info.st_mode)) return {End::notFolder, here};
    }
    return {End::reached, {}};
}

}  // namespace

PathWalk::Result PathWalk::fromRoot(const std::string& path, const Judge& judge) {
    if (!path.starts_with('/')) return {End::missing, path};
    struct stat info {};
    if (::lstat("/", &info) != 0) return {End::missing, "/"};
    // walk examines the parts below its top but not the top itself, so the root is judged here.
    if (judge && !judge({"/", info, partsOf(path).empty()})) return {End::refused, "/"};
    return walk("/", path, false, judge);
}

std::optional<std::string> PathWalk::linkTarget(const std::string& path) {
    std::vector<char> buffer(4096);
    while (true) {
        const auto length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
        // readlink does not report a cut-off target, so a completely filled buffer counts as too
        // small: 4096 bytes read into 4096 means another try with 8192.
        if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// `top` is taken as it stands; links within it are not resolved.
PathWalk::Result PathWalk::beneath(const std::string& top, const std::string& path) {
    return walk(top, path, true, nullptr);
}

}  // namespace halvex
