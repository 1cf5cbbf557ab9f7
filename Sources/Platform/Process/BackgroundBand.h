#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The background priority band on Linux: the lowest CPU priority (nice 19)
/// and the idle I/O class. Linux keeps both per thread, so the band is entered
/// thread by thread, and what each thread had is recorded so that leaving puts
/// it back.
///
/// An unprivileged process may raise another's niceness but not lower it again
/// below its RLIMIT_NICE ceiling: where leaving could fail, the band is never
/// entered, because a process left in it would stay slowed for good.
class BackgroundBand {
public:
    /// The niceness of the band.
    static constexpr int bandNice = 19;

    /// One thread's CPU and I/O priorities.
    struct ThreadPriority {
        Pid tid = 0;
        int nice = 0;
        int ioPriority = 0;  ///< the kernel's packed class and level
        bool operator==(const ThreadPriority&) const = default;
    };

    /// What `enter` recorded, for `leave`.
    using Record = std::vector<ThreadPriority>;

    /// Reads this process's RLIMIT_NICE and capabilities once.
    explicit BackgroundBand(std::string procRoot = "/proc");

    /// Whether processes can be taken out of the band again from here.
    bool available() const { return available_; }
    /// Whether a process whose RLIMIT_NICE is `niceLimit` can be brought back
    /// to niceness 0, by a caller that has CAP_SYS_NICE or not.
    static bool mayReturnToZero(std::uint64_t niceLimit, bool capSysNice);

    /// Puts every thread of `pid` into the band and records what it had in
    /// `record`. 0, or the errno (ENOTSUP when leaving could not undo it); on
    /// failure nothing stays changed.
    int enter(Pid pid, Record& record) const;
    /// Gives every thread of `pid` back what `record` holds for it; a thread
    /// started since gets what the process's main thread had. 0, or the errno.
    int leave(Pid pid, const Record& record) const;

    /// The threads of `pid` with their priorities now; empty when it is gone.
    std::vector<ThreadPriority> threadPriorities(Pid pid) const;
    /// The thread ids of `pid`.
    std::vector<Pid> threads(Pid pid) const;

    /// The I/O priority of the idle class, packed as the kernel keeps it.
    static int idleIoPriority();

private:
    /// 0 when `pid` may return to `lowestNice` under its own ceiling, else the errno.
    int checkReturnable(Pid pid, int lowestNice) const;
    /// Puts the recorded priorities back; threads without a record get the main
    /// thread's, or with `onlyBanded` only when they sit in the band.
    int restore(Pid pid, const Record& record, bool onlyBanded) const;

    std::string procRoot_;
    bool capSysNice_ = false;
    bool available_ = false;
};

}  // namespace halvex
