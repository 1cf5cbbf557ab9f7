#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvex {

/// What the product reads of one desktop entry: the [Desktop Entry] group of an
/// application's `.desktop` file. Nothing in it is ever run.
struct DesktopEntry {
    std::string path;            ///< the file it was read from
    std::string id;              ///< the desktop file id, without ".desktop"
    std::string name;            ///< Name, in the user's language when the file has it
    std::string icon;            ///< Icon: a theme name, or a path
    std::string executableName;  ///< the last path component of TryExec, else of Exec's program
    bool noDisplay = false;      ///< NoDisplay or Hidden: not shown as an app
    bool operator==(const DesktopEntry&) const = default;

    /// Entries larger than this are not read.
    static constexpr std::size_t maxFileSize = 64 * 1024;

    /// Parses a desktop file's text; nothing when it is not an application
    /// entry with a name, or is malformed (no [Desktop Entry] group, invalid
    /// UTF-8, too large). `language` is a locale such as "de_CH.UTF-8" or "".
    static std::optional<DesktopEntry> parse(std::string_view text, std::string_view language = {});
    /// Reads and parses a regular file (a link at the path is not followed); nothing when
    /// it cannot be read or parsed.
    static std::optional<DesktopEntry> read(const std::string& path, std::string_view language = {});
};

}  // namespace halvex
