#pragma once

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Process/ProcessControl.h"
#include "Support/RecordingProcessSignals.h"
#include "Support/ScriptedProcessTable.h"

namespace halvex::test {

/// Process handles over a scripted table: signals go to a recording delivery,
/// band changes are recorded, counters come from the table. Like a real handle,
/// one taken on a process answers ESRCH once that pid has gone or belongs to a
/// process with another start time, and one may be taken on another user's
/// process, whose every signal and band change is recorded as well. Thread-safe.
class ScriptedProcessControl final : public ProcessControl {
public:
    ScriptedProcessControl(const ScriptedProcessTable& table, RecordingProcessSignals& signals);

    std::unique_ptr<ProcessHandle> attach(Pid pid, std::uint64_t startedMicros) override;
    bool backgroundAvailable() const override;

    void setBackgroundAvailable(bool available);
    /// Makes every later band change of `pid` fail with `error`.
    void failBackground(Pid pid, int error);
    /// Every band change that reached a live process, in order, as (pid, entered).
    std::vector<std::pair<Pid, bool>> bandChanges() const;
    /// The pids in the band now.
    std::set<Pid> banded() const;
    /// Handles that are held now.
    int liveHandles() const;

private:
    class Handle;

    const ScriptedProcessTable& table_;
    RecordingProcessSignals& signals_;
    mutable std::mutex mutex_;
    bool available_ = true;
    std::map<Pid, int> failures_;
    std::vector<std::pair<Pid, bool>> changes_;
    std::set<Pid> banded_;
    int handles_ = 0;
};

}  // namespace halvex::test
