#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

/// A process id: a signed 32-bit integer everywhere in the product.
using Pid = std::int32_t;

/// Whether a process can be read and signalled by this user.
enum class ProcessAccess {
    readable,  ///< it runs under this user's real or effective user id
    foreign,   ///< it belongs to another user, or it is a kernel thread
    gone,      ///< no such process, or it has exited and only waits to be reaped
};

/// The kernel's short record about one process.
struct ProcessBasics {
    Pid ppid = 0;
    std::uint32_t uid = 0;      ///< effective user id
    std::uint32_t realUid = 0;  ///< real user id
    bool hasTerminal = false;   ///< it has a controlling terminal
    std::uint64_t startedMicros =
        0;  ///< start time, microseconds since 1970; equal values mean the same process
    bool operator==(const ProcessBasics&) const = default;
};

/// One process's cumulative resource counters.
struct ProcessCounters {
    std::uint64_t cpuTime = 0;           ///< user plus system CPU time, in time-base units
    std::uint64_t energyNanojoules = 0;  ///< CPU energy so far; monotonic, restarts with the CPU time
    std::uint64_t footprintBytes = 0;    ///< anonymous, shared and swapped memory
    bool operator==(const ProcessCounters&) const = default;
};

/// The ratio that turns CPU-time units into nanoseconds.
struct TimeBase {
    std::uint32_t numer = 1;
    std::uint32_t denom = 1;
    double nanosPerTick() const { return denom == 0 ? 1.0 : double(numer) / double(denom); }
};

/// Read access to the machine's processes, as the user running the product sees them.
///
/// A process of another user can be placed among its parents and users
/// (`basicsOfAnyUser`), but not inspected: every other per-process query
/// answers nothing for it. Implementations are safe to call from several threads.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    /// Every process id above 0 the system lists, readable or not, in its order.
    virtual std::vector<Pid> allPids() const = 0;
    /// Whether `pid` exists and may be read and signalled.
    virtual ProcessAccess access(Pid pid) const = 0;
    /// Parent, users, terminal and start time.
    virtual std::optional<ProcessBasics> basics(Pid pid) const = 0;
    /// The same record for any process, another user's too, so that it can be
    /// placed among its parents; nothing for a kernel thread or a process that is gone.
    virtual std::optional<ProcessBasics> basicsOfAnyUser(Pid pid) const = 0;
    /// CPU time, energy and memory counters.
    virtual std::optional<ProcessCounters> counters(Pid pid) const = 0;
    /// The current number of threads.
    virtual std::optional<int> threadCount(Pid pid) const = 0;
    /// The executable's full path as raw bytes (not necessarily UTF-8).
    virtual std::optional<std::string> executablePath(Pid pid) const = 0;
    /// The system's short name as raw bytes; empty when it gives none.
    virtual std::string shortName(Pid pid) const = 0;
    /// The argument record: a host-order 32-bit argument count, the executable
    /// path and its NUL, then the arguments, each followed by a NUL. Never holds
    /// the environment.
    virtual std::optional<std::string> argumentRecord(Pid pid) const = 0;
    /// The process held responsible for `pid` (itself for an app's leader, the
    /// app's leader for its helpers), or 0 when there is none.
    virtual Pid responsibleFor(Pid pid) const = 0;
    /// The pids of the processes the desktop session cannot live without, found
    /// from the session itself rather than by name.
    virtual std::vector<Pid> sessionCriticalPids() const = 0;

    /// Swap space in use, bytes.
    virtual std::optional<std::uint64_t> swapUsedBytes() const = 0;
    /// The account name of a user id.
    virtual std::optional<std::string> userName(std::uint32_t uid) const = 0;
    /// The number of processor cores in use.
    virtual int coreCount() const = 0;
    /// The unit of `ProcessCounters::cpuTime`.
    virtual TimeBase timeBase() const = 0;
    /// The product's own process id.
    virtual Pid selfPid() const = 0;
    /// The product's own (real) user id.
    virtual std::uint32_t selfUid() const = 0;

    /// A view of this table for one pass over many processes, to be used on
    /// one thread and dropped when the pass ends: each process's records are
    /// read at most once and every query of the pass shares them, so the view
    /// answers as of its first look at each process. A table without such
    /// records answers for itself.
    virtual std::shared_ptr<const ProcessTable> beginPass() const {
        return std::shared_ptr<const ProcessTable>(std::shared_ptr<const ProcessTable>(), this);
    }

    /// What a table may keep from one owner's pass to its next.
    class PassMemory {
    public:
        virtual ~PassMemory() = default;
    };
    /// A pass as `beginPass()`, whose parents, users, terminals and responsible
    /// processes may come from what an earlier pass of the same owner kept in
    /// `memory`, for a process the table can tell has not changed since (same
    /// process, same parent) and for a bounded time. Every other query
    /// reads afresh. A table without such records answers for itself.
    virtual std::shared_ptr<const ProcessTable> beginPass(std::shared_ptr<PassMemory>& memory) const {
        (void)memory;
        return beginPass();
    }

    /// The machine's real process table.
    static const ProcessTable& system();
};

}  // namespace halvex
