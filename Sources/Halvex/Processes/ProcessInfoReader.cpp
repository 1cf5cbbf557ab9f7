/*
 * Answers questions about a process by turning the raw bytes and numbers of a process table into
 * text, dates and lists. Text is cut at its first NUL and decoded leniently, so odd bytes never
 * make a call fail. The executable name comes from the path where there is one and from the short
 * name otherwise.
 */
#include "Halvex/Processes/ProcessInfoReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Platform/Utf8.h"

namespace halvex {
namespace {

/// The bytes up to the first NUL, as text.
std::string textUpToNul(std::string_view bytes) {
    return decodeUtf8Lossy(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

std::optional<std::string> ProcessInfoReader::path(Pid pid, const ProcessTable& table) {
    const auto raw = table.executablePath(pid);
    // A leading NUL would decode to an empty path, so it counts as none and executableName falls
    // back to the short name.
    if (!raw || raw->empty() || raw->front() == '\0') return std::nullopt;
    return textUpToNul(*raw);
}

std::string ProcessInfoReader::shortName(Pid pid, const ProcessTable& table) {
    std::string name = textUpToNul(table.shortName(pid));
    return name.empty() ? "pid " + std::to_string(pid) : name;
}

std::vector<std::string> ProcessInfoReader::arguments(Pid pid, const ProcessTable& table) {
    const auto record = table.argumentRecord(pid);
    return record ? parseArgumentRecord(*record) : std::vector<std::string>();
}

std::vector<std::string> ProcessInfoReader::parseArgumentRecord(std::string_view record) {
    std::int32_t argc = 0;
    if (record.size() <= sizeof argc) return {};
    // Copied out because the record's bytes need not be aligned for an integer.
    std::memcpy(&argc, record.data(), sizeof argc);
    if (argc <= 0) return {};

    // The executable path, then its NUL padding, then argument 0.
    std::size_t position = record.find('\0', sizeof argc);
    if (position == std::string_view::npos) return {};
    position = record.find_first_not_of('\0', position);
    if (position == std::string_view::npos) return {};

    std::vector<std::string> arguments;
    // The count comes from the record itself, so the reservation is capped at 64; a longer list
    // still grows as it is read.
    arguments.reserve(std::min<std::size_t>(std::size_t(argc), 64));
    // Stopping at argc keeps out whatever follows the arguments. With argc 2, "ls", "-l" and then
    // "HOME=/" gives only the first two.
    while (arguments.size() < std::size_t(argc) && position < record.size()) {
        // A last argument cut off before its NUL runs to the end of the record, and the loop then
        // ends.
        const std::size_t end = std::min(record.find('\0', position), record.size());
        arguments.push_back(decodeUtf8Lossy(record.substr(position, end - position)));
        position = end + 1;
    }
    return arguments;
}

ProcessInfoReader::Details ProcessInfoReader::details(Pid pid, const ProcessTable& table) {
    Details details;
    if (const auto basics = table.basics(pid)) {
        details.ppid = basics->ppid;
        // The integer division drops the fraction before the conversion: 1,500,000 µs becomes 1 s.
        details.started = Date::fromUnix(double(basics->startedMicros / 1'000'000));
        details.user = table.userName(basics->uid);
    }
    details.threads = table.threadCount(pid);
    details.arguments = arguments(pid, table);
    return details;
}

std::string ProcessInfoReader::executableName(Pid pid, const ProcessTable& table) {
    const auto full = path(pid, table);
    return full ? lastPathComponent(*full) : shortName(pid, table);
}

std::string ProcessInfoReader::lastPathComponent(std::string_view path) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return std::string(path.empty() ? "" : "/");
    // For "/usr/bin//", end is 7 (the n) and the slash before it is at 4, so characters 5 to 7
    // give "bin".
    const std::size_t slash = path.rfind('/', end);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(path.substr(start, end + 1 - start));
}

}  // namespace halvex
