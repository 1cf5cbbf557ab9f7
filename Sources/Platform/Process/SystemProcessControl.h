#pragma once

#include <atomic>

#include "Platform/Process/BackgroundBand.h"
#include "Platform/Process/ProcFsProcessTable.h"
#include "Platform/Process/ProcessControl.h"

namespace halvex {

/// Process handles over process file descriptors: a handle holds the process
/// itself, so its signals can never reach a later process with the same pid.
///
/// Where the kernel offers no process descriptors, or holding another one
/// would eat into the descriptors the application needs, a handle falls back to
/// comparing the process's start time before each call; the window between the
/// check and the call is then a few microseconds instead of none.
class SystemProcessControl final : public ProcessControl {
public:
    explicit SystemProcessControl(const ProcFsProcessTable& table);

    std::unique_ptr<ProcessHandle> attach(Pid pid, std::uint64_t startedMicros) override;
    bool backgroundAvailable() const override { return band_.available(); }

    /// How many handles may hold a descriptor at once: half the soft limit on open files.
    int descriptorBudget() const { return descriptorBudget_; }

private:
    class Handle;

    const ProcFsProcessTable& table_;
    BackgroundBand band_;
    int descriptorBudget_ = 0;
    std::atomic<int> descriptors_{0};
};

}  // namespace halvex
