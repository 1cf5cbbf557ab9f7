#include "Platform/Process/SystemProcessControl.h"

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <ctime>

#include "Platform/Process/PidFd.h"
#include "Platform/Process/ProcessCpuClock.h"

namespace halvex {
class SystemProcessControl::Handle final : public ProcessHandle {
public:
    Handle(SystemProcessControl& control, Pid pid, std::uint64_t started, PidFd descriptor)
        : control_(control), pid_(pid), started_(started), descriptor_(std::move(descriptor)) {}

    ~Handle() override {
        if (descriptor_.valid()) control_.descriptors_.fetch_sub(1, std::memory_order_relaxed);
    }

    Pid pid() const override { return pid_; }

    int signal(int signal) override {
        if (descriptor_.valid()) return descriptor_.sendSignal(signal);
        if (!sameProcess()) return ESRCH;
        return ::kill(pid_, signal) == 0 ? 0 : errno;
    }

    int setBackground(bool background) override {
        if (!alive()) return ESRCH;
        return background ? control_.band_.enter(pid_, record_) : control_.band_.leave(pid_, record_);
    }

    std::optional<ProcessCounters> counters() override {
        timespec time{};
        if (::clock_gettime(processCpuClock(pid_), &time) != 0) return std::nullopt;
        // Still alive after the read: the read was about this process, not a newcomer.
        if (!alive()) return std::nullopt;
        ProcessCounters counters;
        counters.cpuTime = std::uint64_t(time.tv_sec) * 1'000'000'000 + std::uint64_t(time.tv_nsec);
        counters.energyNanojoules =
            std::uint64_t(double(counters.cpuTime) * control_.table_.options().wattsPerCore);
        return counters;
    }

    /// Whether the process the handle was taken on is still there.
    bool alive() const {
        if (!descriptor_.valid()) return sameProcess();
        // Another user's process refuses even the probe, and is there all the same.
        const int probe = descriptor_.sendSignal(0);
        return probe == 0 || probe == EPERM;
    }

    PriorityBefore priorityBeforeBand() const override {
        for (const auto& thread : record_) {
            if (thread.tid == pid_) return {thread.nice, thread.ioPriority};
        }
        return record_.empty() ? PriorityBefore{}
                               : PriorityBefore{record_.front().nice, record_.front().ioPriority};
    }

private:
    bool sameProcess() const {
        const auto started = control_.table_.startedMicros(pid_);
        return started && (started_ == 0 || *started == started_);
    }

    SystemProcessControl& control_;
    Pid pid_;
    std::uint64_t started_;
    PidFd descriptor_;
    BackgroundBand::Record record_;
};

ProcessControl& ProcessControl::system() {
    static SystemProcessControl control(ProcFsProcessTable::system());
    return control;
}

SystemProcessControl::SystemProcessControl(const ProcFsProcessTable& table)
    : table_(table), band_(table.options().procRoot) {
    rlimit files{};
    const bool known = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY;
    descriptorBudget_ = known ? int(std::min<rlim_t>(files.rlim_cur / 2, 1 << 20)) : 4096;
}

std::unique_ptr<ProcessHandle> SystemProcessControl::attach(Pid pid, std::uint64_t startedMicros) {
    if (pid <= 0) return nullptr;
    PidFd descriptor;
    if (descriptors_.fetch_add(1, std::memory_order_relaxed) < descriptorBudget_) {
        descriptor = PidFd::open(pid);
        if (!descriptor.valid() && descriptor.error() == ESRCH) {
            descriptors_.fetch_sub(1, std::memory_order_relaxed);
            return nullptr;
        }
    }
    // Any other failure (no process descriptors here, none left) falls back to start times.
    if (!descriptor.valid()) descriptors_.fetch_sub(1, std::memory_order_relaxed);
    auto handle = std::make_unique<Handle>(*this, pid, startedMicros, std::move(descriptor));
    // Opened first, checked second: when the process is still there after the
    // check, the check was about the very process the descriptor holds.
    const auto started = table_.startedMicros(pid);
    if (!started || (startedMicros != 0 && *started != startedMicros) || !handle->alive()) return nullptr;
    return handle;
}

}  // namespace halvex
