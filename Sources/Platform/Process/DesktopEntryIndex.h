#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Process/DesktopEntry.h"

namespace halvex {

/// The application entries under the XDG data folders, found by desktop file id
/// or by the executable they start. The first folder that has an id wins, as the
/// base-directory rules say. Thread-safe.
class DesktopEntryIndex {
public:
    /// Entries read per folder, at most, when looking one up by executable.
    static constexpr std::size_t maxEntriesPerFolder = 4096;

    /// Data folders in priority order (each holding an `applications` folder),
    /// and the user's language for localized names.
    DesktopEntryIndex(std::vector<std::string> dataFolders, std::string language);

    /// The entry with the desktop file id `id` (without ".desktop"); an id may
    /// stand for a file in a subfolder, its "-" for the "/".
    std::optional<DesktopEntry> byId(std::string_view id) const;
    /// The entry whose file is named after `executableName`, else the first whose
    /// TryExec or Exec starts a program of that name.
    std::optional<DesktopEntry> byExecutable(std::string_view executableName) const;

    /// The desktop file ids a systemd application scope or service may stand
    /// for, best first: "app-gnome-org.gnome.Terminal-3242.scope" gives
    /// "gnome-org.gnome.Terminal" and "org.gnome.Terminal".
    static std::vector<std::string> idsOfScope(std::string_view cgroupPath);
    /// "$XDG_DATA_HOME" (or ~/.local/share) and then "$XDG_DATA_DIRS" (or
    /// /usr/local/share:/usr/share); relative entries are ignored.
    static std::vector<std::string> environmentDataFolders();
    /// The language of messages: LC_ALL, LC_MESSAGES, then LANG.
    static std::string environmentLanguage();

    const std::vector<std::string>& dataFolders() const { return folders_; }

private:
    /// Rebuilds the executable map when a folder changed since it was built.
    void refreshExecutables() const;

    std::vector<std::string> folders_;
    std::string language_;
    mutable std::mutex mutex_;
    mutable std::vector<std::filesystem::file_time_type> stamps_;
    mutable bool built_ = false;
    mutable std::map<std::string, DesktopEntry, std::less<>> byExecutable_;
};

}  // namespace halvex
