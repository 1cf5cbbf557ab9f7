#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex::procfs {

/// The fields of a process's `stat` file that the product reads.
struct Stat {
    std::string comm;  ///< raw bytes: may hold spaces, parentheses and newlines
    char state = '?';
    Pid ppid = 0;
    std::int64_t ttyNr = 0;
    std::uint64_t flags = 0;
    std::uint64_t userTicks = 0;    ///< CPU time in user mode, clock ticks
    std::uint64_t systemTicks = 0;  ///< CPU time in the kernel, clock ticks
    std::int64_t threads = 0;
    std::uint64_t startTicks = 0;  ///< clock ticks after boot
};

/// The fields of a process's `status` file that the product reads.
struct Status {
    char state = '?';
    Pid ppid = 0;
    std::uint32_t realUid = 0;
    std::uint32_t effectiveUid = 0;
    std::optional<bool> kernelThread;  ///< absent on kernels without the line
    int threads = 0;
    std::uint64_t rssAnonKiB = 0;
    std::uint64_t rssShmemKiB = 0;
    std::uint64_t swapKiB = 0;
};

/// The kernel's flag for a kernel thread in `Stat::flags`.
inline constexpr std::uint64_t kernelThreadFlag = 0x00200000;

/// Reads a whole file into `out`, at most `limit` bytes; false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& out, std::size_t limit = std::size_t(1) << 20);
/// The same for `path` relative to the open folder `folder` (AT_FDCWD: the working folder).
/// `oneRecord` is for a file that hands out all it holds in one read whenever the
/// buffer has room (a process's `stat`, `status` or `cgroup`): a read that leaves
/// room was the last, and the read that would only find the end is spared.
bool readFileAt(int folder, const char* path, std::string& out, std::size_t limit = std::size_t(1) << 20,
                bool oneRecord = false);

/// The positive numbers that name entries of `folder` (the processes of /proc, the
/// threads of a process's task folder), in directory order; empty when it cannot be read.
std::vector<Pid> numberedEntries(const std::string& folder);
/// The same, each with its inode number: in the process file system an entry
/// keeps its inode while its process lives, and a later process on the same
/// pid gets another.
std::vector<std::pair<Pid, std::uint64_t>> numberedEntriesWithInodes(const std::string& folder);

/// Parses a `stat` file; the name is taken up to the last ")" so that any name parses.
std::optional<Stat> parseStat(std::string_view text);
/// Parses a `status` file; nothing when it has no Uid line.
std::optional<Status> parseStatus(std::string_view text);
/// Swap in use from `meminfo`, bytes.
std::optional<std::uint64_t> parseSwapUsed(std::string_view meminfo);
/// The boot time from the system-wide `stat` file, seconds since 1970.
std::optional<std::uint64_t> parseBootTime(std::string_view systemStat);
/// The unified (version 2) hierarchy's path from a `cgroup` file, or "".
std::string unifiedCgroupPath(std::string_view cgroupFile);
/// Whether a cgroup path is a desktop application's scope or service.
bool isApplicationCgroup(std::string_view path);
/// The leader pid from a login session record (LEADER=), or 0.
Pid parseSessionLeader(std::string_view sessionFile);
/// An executable link target without the " (deleted)" the kernel appends to removed files.
std::string withoutDeletedSuffix(std::string path);

}  // namespace halvex::procfs
