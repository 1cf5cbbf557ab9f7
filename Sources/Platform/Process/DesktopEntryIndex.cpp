/*
 * Finds application entries in a list of data folders, by id or by the program they start. A
 * lookup by id builds candidate paths and reads them afresh each time, without shared state. A
 * lookup by executable tries that first and then falls back to a map of program names, which is
 * built on first need and rebuilt when a folder's time stamp changes; the mutex guards that map
 * and its stamps. The static functions supply the inputs: folders and language from the
 * environment, and candidate ids from a cgroup path.
 */
#include "Platform/Process/DesktopEntryIndex.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>
#include <system_error>

#include "Platform/EnvironmentVariable.h"

namespace halvex {
namespace {

namespace fs = std::filesystem;

/// A name that is safe as one component of a path.
bool isPlainName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<DesktopEntry> readRegular(const fs::path& path, std::string id, const std::string& language) {
    // Only plain files are read, and nothing else found there is waited on (see DesktopEntry::read).
    auto entry = DesktopEntry::read(path.string(), language);
    if (entry) entry->id = std::move(id);
    return entry;
}

/// systemd escapes a unit name's characters as "\xNN"; dashes in an app id among them.
std::string unescapedUnit(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // Needs four characters, and both digits must be hexadecimal: `\x2d` gives 45, a dash, and
        // the loop moves on by four in all. Anything else is copied unchanged, one character at a
        // time.
        if (text.substr(i, 2) == "\\x" && i + 3 < text.size() &&
            std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16).ptr == text.data() + i + 4) {
            out.push_back(char(value));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::string> dataFolders, std::string language)
    : folders_(std::move(dataFolders)), language_(std::move(language)) {}

std::vector<std::string> DesktopEntryIndex::environmentDataFolders() {
    std::vector<std::string> folders;
    const auto add = [&](const std::string& folder) {
        if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
    };
    const std::string home = environmentVariable("XDG_DATA_HOME");
    if (!home.empty()) {
        add(home);
    } else if (const std::string user = environmentVariable("HOME"); !user.empty()) {
        add(user + "/.local/share");
    }
    std::string dirs = environmentVariable("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // After the last colon `find` gives npos, which `min` turns into the end of the text.
        // Empty pieces are dropped by `add`, so "/a::/b" gives "/a" and "/b".
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        add(dirs.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::string DesktopEntryIndex::environmentLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = environmentVariable(name);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (!value.empty()) return value;
    }
    return {};
}

std::vector<std::string> DesktopEntryIndex::idsOfScope(std::string_view cgroupPath) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the leaf.
    std::string_view leaf = cgroupPath.substr(cgroupPath.rfind('/') + 1);
    if (!leaf.starts_with("app-")) return {};
    leaf.remove_prefix(4);
    if (leaf.ends_with(".scope")) {
        leaf.remove_suffix(6);
        leaf = leaf.substr(0, leaf.rfind('-'));  // the launcher's random suffix
    } else if (leaf.ends_with(".service")) {
        leaf.remove_suffix(8);
        leaf = leaf.substr(0, leaf.find('@'));  // an instance's random suffix
    } else {
        return {};
    }
    std::vector<std::string> ids;
    const auto add = [&](std::string_view id) {
        // Checked after unescaping, since `\x2f` turns into a slash that was not visible before.
        std::string plain = unescapedUnit(id);
        if (isPlainName(plain) && std::find(ids.begin(), ids.end(), plain) == ids.end()) {
            ids.push_back(std::move(plain));
        }
    };
    // "app-kde-my\x2dapp-12.scope" has been cut to "kde-my\x2dapp" here. It yields "kde-my-app"
    // and then "my-app": the split below works on the escaped text, so the dash inside the app's
    // own name does not count as a separator.
    add(leaf);
    // A launcher names itself first ("gnome", "kde", "flatpak"); its own dashes are escaped.
    if (const auto dash = leaf.find('-'); dash != std::string_view::npos) add(leaf.substr(dash + 1));
    return ids;
}

std::optional<DesktopEntry> DesktopEntryIndex::byId(std::string_view id) const {
    if (!isPlainName(id)) return std::nullopt;
    const std::string file = std::string(id) + ".desktop";
    for (const std::string& folder : folders_) {
        const fs::path applications = fs::path(folder) / "applications";
        if (auto entry = readRegular(applications / file, std::string(id), language_)) return entry;
        // "kde4-dolphin" may be kde4/dolphin.desktop.
        for (std::size_t dash = file.find('-'); dash != std::string::npos; dash = file.find('-', dash + 1)) {
            // Each dash in turn stands for the one slash: "a-b-c" is looked for as a/b-c.desktop
            // and then as a-b/c.desktop. The entry keeps the id that was asked for.
            const std::string sub = file.substr(0, dash);
            if (auto entry =
                    readRegular(applications / sub / file.substr(dash + 1), std::string(id), language_))
                return entry;
        }
    }
    return std::nullopt;
}

// The caller must hold `mutex_`, as this rewrites the mutable members.
void DesktopEntryIndex::refreshExecutables() const {
    std::vector<fs::file_time_type> stamps;
    for (const std::string& folder : folders_) {
        std::error_code error;
        // A folder that cannot be examined gets the fixed error value of `last_write_time`, so it
        // compares equal until it appears.
        stamps.push_back(fs::last_write_time(fs::path(folder) / "applications", error));
    }
    // `built_` is needed for an empty folder list, where the stamps match before anything was
    // built.
    if (built_ && stamps == stamps_) return;
    stamps_ = std::move(stamps);
    built_ = true;
    byExecutable_.clear();
    std::set<std::string> seenIds;
    for (const std::string& folder : folders_) {
        const fs::path applications = fs::path(folder) / "applications";
        std::error_code error;
        fs::recursive_directory_iterator it(applications, fs::directory_options::skip_permission_denied,
                                            error);
        std::size_t read = 0;
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it.depth() >= 1) it.disable_recursion_pending();  // one level of subfolders
            const fs::path& path = it->path();
            // The counter moves only for desktop files; past the cap they are skipped.
            if (path.extension() != ".desktop" || ++read > maxEntriesPerFolder) continue;
            // "kde4/dolphin.desktop" becomes "kde4/dolphin" and then the id "kde4-dolphin", the
            // reverse of the search in `byId`.
            std::string id = path.lexically_relative(applications).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            // An id found in an earlier folder hides the same id here.
            if (!seenIds.insert(id).second) continue;
            auto entry = readRegular(path, id, language_);
            if (!entry || entry->executableName.empty()) continue;
            // Keeps the entry already there, so for a program started by several entries the
            // earliest folder wins.
            byExecutable_.try_emplace(entry->executableName, std::move(*entry));
        }
    }
}

std::optional<DesktopEntry> DesktopEntryIndex::byExecutable(std::string_view executableName) const {
    if (!isPlainName(executableName)) return std::nullopt;
    // Runs before the lock is taken because it uses only the folders and language, which stay as
    // constructed.
    if (auto entry = byId(executableName)) return entry;
    std::lock_guard lock(mutex_);
    refreshExecutables();
    const auto found = byExecutable_.find(executableName);
    if (found == byExecutable_.end()) return std::nullopt;
    // A copy made under the lock, so a later rebuild cannot change what the caller holds.
    return found->second;
}

}  // namespace halvex
