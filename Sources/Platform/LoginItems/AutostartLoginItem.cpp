#include "Platform/LoginItems/AutostartLoginItem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Platform/AtomicFile.h"
#include "Platform/RegularFile.h"

namespace halvex {

namespace {

/// Far more than the entry this program writes, with an executable's path in it.
constexpr std::size_t largestAutostartEntry = 64 * 1024;

std::string errnoText(int error) {
    return std::strerror(error);
}

/// An absolute value of an XDG variable, else empty (relative values are ignored).
std::string absoluteEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

/// Quotes one argument of an Exec line, then escapes it as a desktop-entry string value.
std::string quotedExec(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';  // field codes start with %
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

void makeFolder(const std::string& folder) {
    std::string partial;
    std::stringstream parts(folder);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        partial += "/" + part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw LoginItemError("Could not create " + partial + ": " + errnoText(errno));
        }
    }
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(std::string executable, std::string folder)
    : executable_(std::move(executable)), folder_(folder.empty() ? defaultFolder() : std::move(folder)) {}

std::string AutostartLoginItem::defaultFolder() {
    std::string base = absoluteEnvironment("XDG_CONFIG_HOME");
    if (base.empty()) {
        const std::string home = absoluteEnvironment("HOME");
        base = (home.empty() ? std::string("/tmp") : home) + "/.config";
    }
    return base + "/autostart";
}

std::string AutostartLoginItem::path() const {
    return folder_ + "/" + entryName;
}

std::string AutostartLoginItem::entryText(const std::string& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Halvex\n"
           "Comment=Battery care in the menu bar\n"
           "Exec=" +
           quotedExec(executable) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

LoginItemStatus AutostartLoginItem::status() const {
    std::string text;
    // Only an entry of the size this program writes, not a FIFO or a link left at its path.
    if (RegularFile::read(path(), text, {.limit = largestAutostartEntry}) != RegularFile::Result::read) {
        return LoginItemStatus::notRegistered;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "Hidden=true") return LoginItemStatus::notRegistered;
    }
    return LoginItemStatus::enabled;
}

void AutostartLoginItem::registerItem() {
    if (executable_.find_first_of("\n\r") != std::string::npos) {
        throw LoginItemError("The application's path cannot be written into a login item.");
    }
    makeFolder(folder_);
    try {
        AtomicFile::write(path(), entryText(executable_), 0644);
    } catch (const AtomicFileError& error) {
        throw LoginItemError(error.what());
    }
}

void AutostartLoginItem::unregisterItem() {
    if (::unlink(path().c_str()) != 0 && errno != ENOENT) {
        throw LoginItemError("Could not remove " + path() + ": " + errnoText(errno));
    }
}

}  // namespace halvex
