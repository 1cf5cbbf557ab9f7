/*
 * Packs a NUL-separated command line into a count, a path and the arguments. An empty command line
 * gives a count of 0 and ends after the path's NUL.
 */
#include "Platform/Process/ArgumentRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace halvex {

std::string buildArgumentRecord(std::string_view executablePath, std::string_view commandLine) {
    std::int64_t count = std::count(commandLine.begin(), commandLine.end(), '\0');
    // Counts an unterminated last argument: "a\0b" holds one NUL but two arguments. Line by line
    // this must match the NUL appended at the end, or count and contents would disagree.
    if (!commandLine.empty() && commandLine.back() != '\0') ++count;
    const auto argc =
        static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));

    // A path cannot hold a NUL; cut it there so the record stays well formed.
    executablePath = executablePath.substr(0, executablePath.find('\0'));

    std::string record(sizeof argc, '\0');
    std::memcpy(record.data(), &argc, sizeof argc);
    record.reserve(sizeof argc + executablePath.size() + 1 + commandLine.size() + 1);
    record.append(executablePath);
    record.push_back('\0');
    record.append(commandLine);
    if (!commandLine.empty() && commandLine.back() != '\0') record.push_back('\0');
    return record;
}

}  // namespace halvex
