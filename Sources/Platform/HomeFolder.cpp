/*
 * Takes an absolute $HOME first and asks the user database only otherwise.
 */
#include "Platform/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace halvex {

std::optional<std::string> homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    // A user without an entry also yields 0, so result is checked too; pw_dir points into buffer,
    // hence the copy.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return std::string(result->pw_dir);
    }
    return std::nullopt;
}

}  // namespace halvex
