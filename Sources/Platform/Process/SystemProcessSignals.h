#pragma once

#include "Platform/Process/ProcessSignals.h"

namespace halvex {

/// Sends signals through a process file descriptor, after checking on the
/// same descriptor that the process belongs to this user: a pid reused between
/// the check and the signal can never receive it. On a kernel without process
/// descriptors it checks the pid and signals it directly.
class SystemProcessSignals final : public ProcessSignals {
public:
    explicit SystemProcessSignals(const ProcessTable& table);
    int send(Pid pid, int signal) override;
    int sendIfStarted(Pid pid, std::uint64_t startedMicros, int signal) override;

private:
    int deliver(Pid pid, std::uint64_t startedMicros, int signal);

    const ProcessTable& table_;
};

}  // namespace halvex
