/*
 * Signals a process, or takes its threads out of the background band, with raw system calls, stack
 * buffers and hand-written parsing, because the C library's formatting and directory functions may
 * allocate or lock. Both operations first compare the start time in the process's stat record with
 * the one the caller remembers. The clock for that comparison comes from systemStartClock, which
 * goes through the process table and so has to be called beforehand; the other calls only read the
 * copied values.
 */
#include "Platform/Process/SignalSafeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "Platform/Process/BackgroundBand.h"
#include "Platform/Process/ProcFsProcessTable.h"

namespace halvex {
namespace {

// With this selector the I/O priority calls act on a single thread, named by its id.
constexpr int ioprioWhoProcess = 1;

/// A fixed buffer that builds "/proc/<pid>/<leaf>" without allocating.
class ProcPath {
public:
    ProcPath(Pid pid, const char* leaf) {
        append("/proc/");
        char digits[12];
        int n = 0;
        auto value = unsigned(pid);
        // Digits come out lowest first and are then written in reverse: 4207 is stored as 7, 0, 2,
        // 4. The do-while gives 0 one digit too.
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 && n < int(sizeof digits));
        while (n > 0) put(digits[--n]);
        put('/');
        append(leaf);
    }
    const char* c_str() const { return text_; }

private:
    // Keeps the last byte for the terminator: text that does not fit is cut off, and the buffer
    // stays a valid string.
    void put(char c) {
        if (used_ + 1 < sizeof text_) text_[used_++] = c;
        text_[used_] = '\0';
    }
    void append(const char* text) {
        while (*text != '\0') put(*text++);
    }

    char text_[64] = {};
    std::size_t used_ = 0;
};

/// The start ticks (the 22nd field) of a `stat` record; 0 when it does not parse.
std::uint64_t startTicks(const char* text, std::size_t size) {
    // Searches backwards for the last ')', since a process name may itself contain spaces and
    // parentheses: in "42 (a) b) S 1" the fields start at S.
    std::size_t close = size;
    for (std::size_t i = size; i > 0; --i) {
        if (text[i - 1] == ')') {
            close = i - 1;
            break;
        }
    }
    if (close == size) return 0;
    // After the name: the state is field 0 of what follows, the start ticks field 19.
    int field = -1;
    std::size_t i = close + 1;
    while (i < size) {
        while (i < size && text[i] == ' ') ++i;
        if (i >= size) break;
        ++field;
        if (field == 19) {
            std::uint64_t value = 0;
            for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
                value = value * 10 + unsigned(text[i] - '0');
            return value;
        }
        while (i < size && text[i] != ' ') ++i;
    }
    return 0;
}

bool matches(Pid pid, std::uint64_t startedMicros, const SignalSafeProcess::StartClock& clock) {
    // An unreadable record gives 0, which cannot equal a nonzero expected start, so a process that
    // is gone does not match.
    return startedMicros == 0 || SignalSafeProcess::startedMicros(pid, clock) == startedMicros;
}

/// The layout of one entry of the kernel's directory listing call.
struct DirectoryEntry {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    // Only the first byte of a NUL-terminated name that runs on past the struct; `length` leads to
    // the next entry.
    char name[1];
};

Pid parsePid(const char* name) {
    Pid value = 0;
    if (*name == '\0') return 0;
    for (; *name != '\0'; ++name) {
        // Checked before multiplying, so the largest result is 1'000'000'009, which fits a Pid.
        // Names such as "." and ".." give 0.
        if (*name < '0' || *name > '9' || value > 100'000'000) return 0;
        value = value * 10 + (*name - '0');
    }
    return value;
}

void restoreThread(Pid tid, int nice, int ioPriority) {
    // -1 is also a valid niceness, so only errno, cleared first, tells it from a failure.
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (now == -1 && errno != 0) return;
    const long io = ::syscall(SYS_ioprio_get, ioprioWhoProcess, tid);
    // Only a thread still in the band goes back: one its owner moved since is left alone.
    if (now != BackgroundBand::bandNice || io != BackgroundBand::idleIoPriority()) return;
    ::setpriority(PRIO_PROCESS, id_t(tid), nice);
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, tid, ioPriority);
}

}  // namespace

SignalSafeProcess::StartClock SignalSafeProcess::systemStartClock() {
    const auto& table = ProcFsProcessTable::system();
    return StartClock{table.bootMicros(), table.ticksPerSecond()};
}

std::uint64_t SignalSafeProcess::startedMicros(Pid pid, const StartClock& clock) {
    if (pid <= 0) return 0;
    const ProcPath path(pid, "stat");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return 0;
    // One read is enough: the start time sits near the front of the record, and a cut would lose
    // only later fields.
    char text[1024];
    ssize_t n = 0;
    do {
        n = ::read(fd, text, sizeof text);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return 0;
    const std::uint64_t ticks = startTicks(text, std::size_t(n));
    const std::uint64_t hz = clock.ticksPerSecond == 0 ? 100 : clock.ticksPerSecond;
    // Multiplying first keeps fractions of a second: 12345 ticks at 100 per second add 123'450'000
    // µs. Callers compare the result for equality, so both sides must use the same clock.
    return clock.bootMicros + ticks * 1'000'000 / hz;
}

int SignalSafeProcess::signalIfStarted(Pid pid, std::uint64_t startedMicros, int signal,
                                       const StartClock& clock) {
    if (pid <= 1) return ESRCH;
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    // Only ENOSYS goes on without a descriptor; other failures end here, with EINVAL reported as a
    // missing process.
    if (fd < 0 && errno != ENOSYS) return errno == EINVAL ? ESRCH : errno;
    int result = 0;
    if (!matches(pid, startedMicros, clock)) {
        result = ESRCH;
    } else if (fd < 0) {
        // No process descriptors here: the check and the signal are microseconds apart.
        result = ::kill(pid, signal) == 0 ? 0 : errno;
    } else {
        // Opened before the check: the check was about the process the descriptor holds.
        result = ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0) == 0 ? 0 : errno;
    }
    // The errno is already in `result`, so closing cannot overwrite it.
    if (fd >= 0) ::close(fd);
    return result;
}

void SignalSafeProcess::leaveBandIfStarted(Pid pid, std::uint64_t startedMicros, int nice, int ioPriority,
                                           const StartClock& clock) {
    if (pid <= 1 || !matches(pid, startedMicros, clock)) return;
    const ProcPath path(pid, "task");
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Entries are read in place and begin with a 64-bit field, so the buffer needs 8-byte
    // alignment.
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        // Zero is the end of the listing and a negative value an error; either way, threads
        // already restored stay restored.
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
            // A zero length would never advance `at` and would loop forever.
            if (entry->length == 0) break;
            if (const Pid tid = parsePid(entry->name); tid > 0) restoreThread(tid, nice, ioPriority);
            at += entry->length;
        }
    }
    ::close(fd);
}

}  // namespace halvex
