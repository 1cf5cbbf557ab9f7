#include "Halvex/HelperSetup/HelperLogTail.h"

#include <sys/stat.h>

#include "Platform/RegularFile.h"
#include "Platform/Utf8.h"

namespace halvex {

bool HelperLogTail::isRootsRegularFile(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == 0;
}

std::string HelperLogTail::lastLines(const std::string& path) {
    std::string text;
    struct stat info;
    const auto result = RegularFile::read(path, text, {.limit = maxBytes, .lastBytes = true}, &info);
    switch (result) {
        case RegularFile::Result::read:
        case RegularFile::Result::tooLarge:
            break;
        case RegularFile::Result::missing:
            return "(no helper log at " + path + ")";
        case RegularFile::Result::notRegular:
            return "(the helper log at " + path + " is not a regular file)";
        case RegularFile::Result::failed:
            return "(could not read the helper log at " + path + ")";
    }
    // The daemon runs as root; a file of anyone else's at the path, put there in a folder
    // others may write before the daemon first wrote, is not its log.
    if (info.st_uid != 0) return "(the helper log at " + path + " is not root's)";
    std::size_t start = 0;
    // Read from the middle of the file: its first line is only the end of one.
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        const auto firstBreak = text.find('\n');
        start = firstBreak == std::string::npos ? text.size() : firstBreak + 1;
    }
    // Back from the end, past the last line's own line feed, to the start of the line
    // `maxLines` from the end.
    std::size_t from = text.size();
    std::size_t lines = 0;
    std::size_t scan = text.size();
    if (scan > start && text[scan - 1] == '\n') --scan;
    while (scan > start && lines < maxLines) {
        const auto lineBreak = text.rfind('\n', scan - 1);
        if (lineBreak == std::string::npos || lineBreak < start) {
            from = start;
            ++lines;
            break;
        }
        from = lineBreak + 1;
        scan = lineBreak;
        ++lines;
    }
    if (lines == 0) from = text.size();
    const std::string tail = text.substr(from);
    // Like a tool's output: text that is not UTF-8 counts as none.
    return isValidUtf8(tail) ? tail : std::string();
}

}  // namespace halvex
