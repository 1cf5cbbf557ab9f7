/*
 * Moves an item into the user's trash by writing an info record and then renaming the item into
 * place. The record is created exclusively, so it claims the name against other programs that
 * follow the same order; if the write or the rename fails, the record is removed again and the
 * error thrown.
 */
#include "Platform/Desktop/Trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Platform/HomeFolder.h"
#include "Platform/UniqueFd.h"

namespace halvex {
namespace {

/// The path with every byte outside the unreserved set and "/" written as %XX.
std::string percentEncoded(const std::string& path) {
    std::string out;
    // The bytes are read as unsigned because isalnum needs a non-negative value and %02X must give
    // two digits: a space becomes %20, the byte C3 becomes %C3. Encoding newlines keeps the path
    // on one line of the record.
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

std::string Trash::folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as it would move the trash with the working directory.
    if (data && data[0] == '/') return std::string(data) + "/Trash";
    return homeFolder().value_or(".") + "/.local/share/Trash";
}

std::string Trash::moveToTrash(const std::string& path) {
    namespace fs = std::filesystem;
    // The record needs a full path to restore from. Normalizing works on the text alone, so a link
    // is not resolved to its target.
    const fs::path source = fs::absolute(path).lexically_normal();
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link still counts as an item to move.
    if (!fs::exists(fs::symlink_status(source, error)))
        fail(ENOENT, "nothing to move to the trash at " + path);
    const fs::path trash = folder();
    // Errors are not checked here: a missing folder makes the open or the rename below fail, and
    // that is reported.
    fs::create_directories(trash / "files", error);
    fs::create_directories(trash / "info", error);
    fs::permissions(trash, fs::perms::owner_all, error);

    // The record is made first and exclusively: it reserves the name.
    const std::string base = source.filename().string();
    std::string name;
    UniqueFd record;
    for (int n = 1; n < 10000 && !record; ++n) {
        // A second "a.txt" is tried as "a.txt.2", then "a.txt.3".
        name = n == 1 ? base : base + "." + std::to_string(n);
        // An item without a record also blocks the name, because rename could replace an existing
        // file.
        if (fs::exists(fs::symlink_status(trash / "files" / name, error))) continue;
        const auto info = (trash / "info" / (name + ".trashinfo")).string();
        record.reset(::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        // EEXIST means the name is taken, so the next number is tried; other errors would not go
        // away with a new name.
        if (!record && errno != EEXIST) fail(errno, "cannot write the trash record " + info);
    }
    if (!record) fail(EEXIST, "no free name in the trash for " + base);
    const auto infoPath = trash / "info" / (name + ".trashinfo");
    const std::string text =
        "[Trash Info]\nPath=" + percentEncoded(source.string()) + "\nDeletionDate=" + localTimeText() + "\n";
    // A short write counts as failure; it need not set errno, hence EIO below.
    const bool written = ::write(record.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    record.reset();
    const auto target = trash / "files" / name;
    if (!written || ::rename(source.c_str(), target.c_str()) != 0) {
        // Saved before the removal, which may overwrite errno.
        const int cause = written ? errno : EIO;
        fs::remove(infoPath, error);
        fail(cause, "cannot move " + source.string() + " to the trash");
    }
    return target.string();
}

}  // namespace halvex
