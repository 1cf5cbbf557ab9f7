/*
 * Lists a process's threads under the proc root and reads or writes each one's priorities by
 * system call. The constructor decides once whether the band can be left again, and enter refuses
 * straight away when it cannot. While enter works it saves each thread's old values; it hands the
 * record out only on success and otherwise undoes its changes through restore, which leave uses
 * too. The object keeps nothing per process, so the caller must hold the record between enter and
 * leave.
 */
#include "Platform/Process/BackgroundBand.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "Platform/Process/ProcFiles.h"

namespace halvex {
namespace {

// The kernel's I/O priority encoding (linux/ioprio.h is not in every C library's headers).
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassIdle = 3;
constexpr int ioprioWhoPid = 1;

/// The lowest niceness RLIMIT_NICE lets a process return to: 20 minus the limit.
constexpr int lowestNiceUnder(std::uint64_t niceLimit) {
    // A limit of 0 gives 20, 20 gives 0 and 40 gives -20. Capping at 40 before the cast keeps huge
    // limits from overflowing int.
    return 20 - int(std::min<std::uint64_t>(niceLimit, 40));
}

// Asks about the calling thread (pid 0) and looks at the effective set, the one the kernel checks.
// A failed query counts as not having the capability.
bool hasCapSysNice() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_TO_INDEX(CAP_SYS_NICE)].effective & CAP_TO_MASK(CAP_SYS_NICE)) != 0;
}

/// Permission errors of the priority calls: EACCES (may not lower) and EPERM (not ours) alike.
int permissionAware(int error) {
    return error == EACCES ? EPERM : error;
}

std::optional<BackgroundBand::ThreadPriority> readPriority(Pid tid) {
    // -1 is also a valid niceness, so only errno, cleared beforehand, tells it apart from a
    // failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (nice == -1 && errno != 0) return std::nullopt;
    const long io = ::syscall(SYS_ioprio_get, ioprioWhoPid, tid);
    if (io < 0) return std::nullopt;
    return BackgroundBand::ThreadPriority{tid, nice, int(io)};
}

/// Sets both priorities of one thread; 0 or the errno.
int writePriority(Pid tid, int nice, int ioPriority) {
    // Niceness goes first; if the I/O call then fails, the thread is left half changed and the
    // caller has to put it back.
    if (::setpriority(PRIO_PROCESS, id_t(tid), nice) != 0) return permissionAware(errno);
    if (::syscall(SYS_ioprio_set, ioprioWhoPid, tid, ioPriority) != 0) return permissionAware(errno);
    return 0;
}

const BackgroundBand::ThreadPriority* find(const BackgroundBand::Record& record, Pid tid) {
    const auto found =
        std::find_if(record.begin(), record.end(),
                     [tid](const BackgroundBand::ThreadPriority& entry) { return entry.tid == tid; });
    return found != record.end() ? &*found : nullptr;
}

}  // namespace

BackgroundBand::BackgroundBand(std::string procRoot) : procRoot_(std::move(procRoot)) {
    capSysNice_ = hasCapSysNice();
    rlimit limit{};
    const bool readable = ::getrlimit(RLIMIT_NICE, &limit) == 0;
    // An unreadable limit becomes 0, the strictest case, and an unlimited one becomes 40, which
    // allows the full range.
    const std::uint64_t niceLimit = !readable ? 0 : limit.rlim_cur == RLIM_INFINITY ? 40 : limit.rlim_cur;
    available_ = mayReturnToZero(niceLimit, capSysNice_);
}

bool BackgroundBand::mayReturnToZero(std::uint64_t niceLimit, bool capSysNice) {
    // Without the capability the limit must be at least 20, since 20 - 20 = 0.
    return capSysNice || lowestNiceUnder(niceLimit) <= 0;
}

int BackgroundBand::idleIoPriority() {
    return ioprioClassIdle << ioprioClassShift;
}

std::vector<Pid> BackgroundBand::threads(Pid pid) const {
    if (pid <= 0) return {};
    std::vector<Pid> tids = procfs::numberedEntries(procRoot_ + "/" + std::to_string(pid) + "/task");
    std::sort(tids.begin(), tids.end());
    return tids;
}

std::vector<BackgroundBand::ThreadPriority> BackgroundBand::threadPriorities(Pid pid) const {
    std::vector<ThreadPriority> out;
    for (const Pid tid : threads(pid)) {
        // Threads that end between the listing and the read are left out.
        if (const auto priority = readPriority(tid)) out.push_back(*priority);
    }
    return out;
}

int BackgroundBand::checkReturnable(Pid pid, int lowestNice) const {
    if (capSysNice_) return 0;
    // The ceiling that counts is the target's own, not this process's.
    rlimit limit{};
    if (::prlimit(pid, RLIMIT_NICE, nullptr, &limit) != 0) return errno;
    if (limit.rlim_cur == RLIM_INFINITY) return 0;
    // Under a limit of 20 the floor is 0: a thread at 0 may return, while one at -5 gives ENOTSUP.
    return lowestNice >= lowestNiceUnder(limit.rlim_cur) ? 0 : ENOTSUP;
}

int BackgroundBand::enter(Pid pid, Record& record) const {
    if (!available_) return ENOTSUP;
    Record saved;
    int error = 0;
    // A thread started while the others were being moved may have copied the
    // old priorities, so list again until a round finds nothing new.
    for (int round = 0; round < 4 && error == 0; ++round) {
        bool added = false;
        for (const Pid tid : threads(pid)) {
            if (find(saved, tid) != nullptr) continue;
            const auto before = readPriority(tid);
            if (!before) continue;  // the thread ended
            // Checked before the write, because afterwards it would be too late to find that the
            // old niceness is out of reach. A thread already at 19 is not being raised and needs
            // no check.
            if (before->nice < bandNice) error = checkReturnable(pid, before->nice);
            if (error == 0) error = writePriority(tid, bandNice, idleIoPriority());
            // The thread ended in the meantime, which is no failure of the whole move.
            if (error == ESRCH) {
                error = 0;
                continue;
            }
            if (error != 0) {
                // This thread is not in the saved list yet, so restore would not know its old
                // values; its niceness may already have changed.
                writePriority(tid, before->nice, before->ioPriority);
                break;
            }
            saved.push_back(*before);
            added = true;
        }
        if (!added) break;
    }
    // Nothing was moved because no thread could be found or read, so the process is reported as
    // gone.
    if (error == 0 && saved.empty()) error = ESRCH;
    if (error != 0) {
        restore(pid, saved, true);
        return error;
    }
    // The caller's record is touched only here, so a failed enter leaves it as it was.
    record = std::move(saved);
    return 0;
}

int BackgroundBand::leave(Pid pid, const Record& record) const {
    return restore(pid, record, false);
}

int BackgroundBand::restore(Pid pid, const Record& record, bool onlyBanded) const {
    // The main thread's id equals the process id.
    const ThreadPriority* main = find(record, pid);
    // Threads without a record take these values: the main thread's, else the first recorded
    // thread's, else zeros for an empty record.
    const ThreadPriority fallback = main != nullptr  ? *main
                                    : record.empty() ? ThreadPriority{}
                                                     : record.front();
    const auto tids = threads(pid);
    if (tids.empty()) return ESRCH;
    int error = 0;
    for (const Pid tid : tids) {
        const ThreadPriority* saved = find(record, tid);
        if (saved == nullptr && onlyBanded) {
            // Not moved by us: only a thread that copied the band from one we moved goes back.
            const auto now = readPriority(tid);
            if (!now || now->nice != bandNice || now->ioPriority != idleIoPriority()) continue;
        }
        const ThreadPriority& target = saved != nullptr ? *saved : fallback;
        const int result = writePriority(tid, target.nice, target.ioPriority);
        // Keeps the first real error but goes on, so one refused thread does not leave the others
        // in the band. Threads that ended are ignored.
        if (result != 0 && result != ESRCH && error == 0) error = result;
    }
    return error;
}

}  // namespace halvex
