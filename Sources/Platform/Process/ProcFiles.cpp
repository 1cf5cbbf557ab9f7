/*
 * Reads small files and folders of the process file system and turns their text into values. The
 * reading functions return raw text or numbers, and the parsers take text alone, so they need no
 * live process. They share a few helpers that cut text into lines, fields and words as views,
 * which are valid only while the caller's text lives. A parser reports missing essentials as
 * nothing, zero or an empty string, depending on its return type.
 */
#include "Platform/Process/ProcFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <vector>

#include "Platform/ParseNumber.h"
#include "Platform/Trimmed.h"

namespace halvex::procfs {
namespace {

// True only when the whole text is one number, so "12kB" and an empty text fail. On failure `out`
// may already hold the leading number, 12 in the first case.
template <typename T>
bool parseInto(std::string_view text, T& out) {
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

/// Splits on runs of blanks.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') ++i;
        // Blanks at the end leave `i` equal to `start`, and no empty word is added.
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

/// Calls `visit(line)` for every line, without its newline.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        visit(text.substr(0, newline));
        // A final newline adds no extra line, but empty lines in between are visited: "a\n\nb\n"
        // gives "a", "" and "b".
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    }
}

/// Calls `visit(key, value)` for every "Key: value" line.
template <typename Visit>
void forEachField(std::string_view text, Visit visit) {
    forEachLine(text, [&](std::string_view line) {
        // Only the first colon splits, so later ones stay in the value; a line without one is
        // skipped.
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos)
            visit(line.substr(0, colon), trimmed(line.substr(colon + 1), " \t\n\r"));
    });
}

/// The number before a " kB" unit.
std::uint64_t kibibytes(std::string_view value) {
    const auto parts = words(value);
    std::uint64_t n = 0;
    // Text with no leading number counts as 0; the unit itself is not checked.
    if (parts.empty() || !parseInto(parts[0], n)) return 0;
    return n;
}

}  // namespace

std::vector<Pid> numberedEntries(const std::string& folder) {
    std::vector<Pid> numbers;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    // A folder that cannot be opened gives the same empty list as one without numbered entries.
    if (!dir) return numbers;
    while (const dirent* entry = ::readdir(dir.get())) {
        const auto number = parseNumber<Pid>(entry->d_name);
        // Drops the names that are not pids, such as ".", ".." and "self".
        if (number && *number > 0) numbers.push_back(*number);
    }
    return numbers;
}

std::vector<std::pair<Pid, std::uint64_t>> numberedEntriesWithInodes(const std::string& folder) {
    std::vector<std::pair<Pid, std::uint64_t>> numbers;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return numbers;
    while (const dirent* entry = ::readdir(dir.get())) {
        const auto number = parseNumber<Pid>(entry->d_name);
        // The inode number comes with the directory entry, so no further call per process is
        // needed.
        if (number && *number > 0) numbers.emplace_back(*number, std::uint64_t(entry->d_ino));
    }
    return numbers;
}

bool readFile(const std::string& path, std::string& out, std::size_t limit) {
    return readFileAt(AT_FDCWD, path.c_str(), out, limit);
}

bool readFileAt(int folder, const char* path, std::string& out, std::size_t limit, bool oneRecord) {
    // Cleared first, so a failed open does not leave the text of an earlier file behind.
    out.clear();
    // O_NOCTTY keeps a terminal opened by this path from becoming the controlling one, and
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t used = 0;
    // Files in the process file system usually report no size, so the text is read until the end
    // or `limit`. A longer file is cut there and still counts as success.
    while (used < limit) {
        // Grows 4096, 8192, 16384 and so on, but not past `limit`. As `used` is below `limit`,
        // there is room left after this; a room of 0 would make `read` return 0 and look like the
        // end of the file.
        if (out.size() - used < 1024)
            out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, 4096)));
        const std::size_t room = out.size() - used;
        const ssize_t n = ::read(fd, out.data() + used, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        used += std::size_t(n);
        // A short read is taken as the end of the record, which saves the extra call that would
        // return 0.
        if (oneRecord && std::size_t(n) < room) break;
    }
    ::close(fd);
    // Removes the unused part of the buffer; after a failed read the bytes that did arrive remain
    // in `out`.
    out.resize(used);
    return ok;
}

std::optional<Stat> parseStat(std::string_view text) {
    // The name may itself contain blanks and brackets, so it runs from the first "(" to the last
    // ")": "42 (a) b) S 1" has the name "a) b".
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    Stat stat;
    stat.comm = std::string(text.substr(open + 1, close - open - 1));
    // Fields after the name, counted from the state (the file's third field).
    const auto fields = words(text.substr(close + 1));
    // Adding three gives the field's number in the file: `utime` 11 is field 14 and `startTime` 19
    // is field 22.
    enum { state = 0, ppid = 1, ttyNr = 4, flags = 6, utime = 11, stime = 12, threads = 17, startTime = 19 };
    // More than 19 fields makes each index above valid, `startTime` being the highest.
    if (fields.size() <= startTime || fields[state].size() != 1) return std::nullopt;
    stat.state = fields[state][0];
    if (!parseInto(fields[ppid], stat.ppid) || !parseInto(fields[ttyNr], stat.ttyNr) ||
        !parseInto(fields[flags], stat.flags) || !parseInto(fields[utime], stat.userTicks) ||
        !parseInto(fields[stime], stat.systemTicks) || !parseInto(fields[threads], stat.threads) ||
        !parseInto(fields[startTime], stat.startTicks)) {
        return std::nullopt;
    }
    return stat;
}

std::optional<Status> parseStatus(std::string_view text) {
    Status status;
    bool haveUids = false;
    forEachField(text, [&](std::string_view key, std::string_view value) {
        if (key == "State") {
            // The value reads like "S (sleeping)", and only its letter is kept.
            if (!value.empty()) status.state = value[0];
        } else if (key == "PPid") {
            parseInto(value, status.ppid);
        } else if (key == "Uid") {
            const auto ids = words(value);
            // The line lists the real, effective, saved and file system ids in that order; the
            // first two are needed.
            haveUids = ids.size() >= 2 && parseInto(ids[0], status.realUid) &&
                       parseInto(ids[1], status.effectiveUid);
        } else if (key == "Kthread") {
            status.kernelThread = value == "1";
        } else if (key == "Threads") {
            parseInto(value, status.threads);
        } else if (key == "RssAnon") {
            status.rssAnonKiB = kibibytes(value);
        } else if (key == "RssShmem") {
            status.rssShmemKiB = kibibytes(value);
        } else if (key == "VmSwap") {
            status.swapKiB = kibibytes(value);
        }
    });
    // Only the ids are required. Other lines may be absent, as the memory ones are for kernel
    // threads, and their fields then keep the defaults of `Status`.
    if (!haveUids) return std::nullopt;
    return status;
}

std::optional<std::uint64_t> parseSwapUsed(std::string_view meminfo) {
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> free;
    forEachField(meminfo, [&](std::string_view key, std::string_view value) {
        if (key == "SwapTotal") total = kibibytes(value);
        if (key == "SwapFree") free = kibibytes(value);
    });
    if (!total || !free) return std::nullopt;
    // The guard keeps the unsigned difference from wrapping. Totals of 2048 and 1024 free give
    // 1024 KiB, returned as 1048576 bytes; a machine without swap gives 0, not nothing.
    return (*total > *free ? *total - *free : 0) * 1024;
}

std::optional<std::uint64_t> parseBootTime(std::string_view systemStat) {
    std::optional<std::uint64_t> boot;
    forEachLine(systemStat, [&](std::string_view line) {
        const auto fields = words(line);
        std::uint64_t value = 0;
        // Exactly two words are expected, which the longer processor lines of the same file do not
        // have.
        if (fields.size() == 2 && fields[0] == "btime" && parseInto(fields[1], value)) boot = value;
    });
    return boot;
}

std::string unifiedCgroupPath(std::string_view cgroupFile) {
    std::string path;
    forEachLine(cgroupFile, [&](std::string_view line) {
        // The unified hierarchy has number 0 and an empty controller list, so its line starts with
        // "0::"; a line such as "4:memory:/x" belongs to an older hierarchy and is passed over.
        if (path.empty() && line.starts_with("0::")) path = line.substr(3);
    });
    return path;
}

bool isApplicationCgroup(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last component counts, so a group nested below an application's scope does not
    // match. `DesktopEntryIndex::idsOfScope` expects the same prefix and endings.
    return leaf.starts_with("app-") && (leaf.ends_with(".scope") || leaf.ends_with(".service"));
}

Pid parseSessionLeader(std::string_view sessionFile) {
    Pid leader = 0;
    forEachLine(sessionFile, [&](std::string_view line) {
        Pid value = 0;
        // "LEADER=1234" gives 1234. Without a positive number the result stays 0, which makes
        // `DesktopSession` fall back to its own session leader.
        if (line.starts_with("LEADER=") && parseInto(line.substr(7), value) && value > 0) leader = value;
    });
    return leader;
}

std::string withoutDeletedSuffix(std::string path) {
    // The kernel adds this to the target of an executable link once the file is unlinked or
    // replaced, so "/usr/bin/foo (deleted)" becomes "/usr/bin/foo" again.
    constexpr std::string_view suffix = " (deleted)";
    if (path.ends_with(suffix)) path.resize(path.size() - suffix.size());
    return path;
}

}  // namespace halvex::procfs
