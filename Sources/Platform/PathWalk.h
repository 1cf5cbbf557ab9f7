#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

namespace halvex {

/// A path resolved one part at a time as the kernel resolves it, every part read with
/// lstat, so that a caller may judge each entry on the way (the links among them) and
/// a ".." after a link climbs from where the link led, not from the link.
class PathWalk {
public:
    PathWalk() = delete;

    /// Links followed on one walk before it gives up, as the kernel does.
    static constexpr int maxLinks = 40;

    /// One entry met on the way.
    struct Entry {
        /// Its path, every part of it already resolved (no link, ".", "..").
        const std::string& path;
        /// What lstat read: a link is judged before it is followed.
        const struct stat& info;
        /// Whether it is the last part of the path (a link there still leads on).
        bool last;
    };
    /// Whether the walk may go on past an entry.
    using Judge = std::function<bool(const Entry& entry)>;

    /// How a walk ended.
    enum class End {
        reached,         ///< every part was passed
        refused,         ///< the judge stopped at `at`
        missing,         ///< `at` does not exist or could not be read
        notFolder,       ///< `at` is neither a folder nor the last part
        outside,         ///< a step above the top: ".." there, or an absolute link at `at`
        unreadableLink,  ///< the target of the link at `at` could not be read
        tooManyLinks,    ///< the link at `at` was one too many
    };
    struct Result {
        End end;
        /// Where the walk stopped; empty when it reached the end.
        std::string at;
    };

    /// Resolves the absolute `path` from "/", judging "/" first and then each entry: an
    /// absolute link starts again at "/" and ".." at "/" stays there. A relative path is
    /// `missing` at itself.
    static Result fromRoot(const std::string& path, const Judge& judge);

    /// Resolves the relative `path` below the folder `top`, which bounds it: ".." above
    /// `top` or an absolute link ends the walk `outside`. Parts that do not exist (yet) are
    /// read as plain names, and no entry needs to be a folder.
    static Result beneath(const std::string& top, const std::string& path);

    /// The target of the link at `path`, however long; absent when it cannot be read.
    static std::optional<std::string> linkTarget(const std::string& path);
};

}  // namespace halvex
