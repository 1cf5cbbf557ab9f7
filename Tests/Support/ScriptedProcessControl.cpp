/*
 * Hands out process handles that act on a scripted table instead of real processes. A handle
 * remembers the pid and start time it was attached with and checks both against the table before
 * it acts. Signals then go to the recording delivery, while band changes and the count of live
 * handles are kept in the control under its mutex.
 */
#include "Support/ScriptedProcessControl.h"

#include <cerrno>

namespace halvex::test {

class ScriptedProcessControl::Handle final : public ProcessHandle {
public:
    // The handle keeps a reference to the control and locks its mutex again on destruction, so the
    // control must outlive its handles.
    Handle(ScriptedProcessControl& control, Pid pid, std::uint64_t started)
        : control_(control), pid_(pid), started_(started) {
        std::lock_guard lock(control_.mutex_);
        ++control_.handles_;
    }
    ~Handle() override {
        std::lock_guard lock(control_.mutex_);
        --control_.handles_;
    }

    Pid pid() const override { return pid_; }

    int signal(int signal) override { return same() ? control_.signals_.send(pid_, signal) : ESRCH; }

    // The identity check comes first and takes the table's lock before this one, so the two are
    // not nested. A vanished process thus answers ESRCH even when the band is unavailable, and a
    // failed change leaves no record.
    int setBackground(bool background) override {
        if (!same()) return ESRCH;
        std::lock_guard lock(control_.mutex_);
        if (!control_.available_) return ENOTSUP;
        if (const auto failure = control_.failures_.find(pid_); failure != control_.failures_.end()) {
            return failure->second;
        }
        // Entering twice records two changes, though the pid is in the set once.
        control_.changes_.emplace_back(pid_, background);
        if (background) {
            control_.banded_.insert(pid_);
        } else {
            control_.banded_.erase(pid_);
        }
        return 0;
    }

    std::optional<ProcessCounters> counters() override {
        return same() ? control_.table_.countersOfAnyUser(pid_) : std::nullopt;
    }

private:
    // Guards against a reused pid: a handle taken on pid 40 with start 1000 stops matching once
    // the table holds pid 40 with start 2000.
    bool same() const {
        const auto basics = control_.table_.basicsOfAnyUser(pid_);
        return basics && basics->startedMicros == started_;
    }

    ScriptedProcessControl& control_;
    Pid pid_;
    std::uint64_t started_;
};

ScriptedProcessControl::ScriptedProcessControl(const ScriptedProcessTable& table,
                                               RecordingProcessSignals& signals)
    : table_(table), signals_(signals) {}

std::unique_ptr<ProcessHandle> ScriptedProcessControl::attach(Pid pid, std::uint64_t startedMicros) {
    const auto basics = table_.basicsOfAnyUser(pid);
    // A start of 0 gets no special treatment: it must equal the table's value too.
    if (!basics || basics->startedMicros != startedMicros) return nullptr;
    return std::make_unique<Handle>(*this, pid, startedMicros);
}

bool ScriptedProcessControl::backgroundAvailable() const {
    std::lock_guard lock(mutex_);
    return available_;
}

void ScriptedProcessControl::setBackgroundAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void ScriptedProcessControl::failBackground(Pid pid, int error) {
    std::lock_guard lock(mutex_);
    failures_[pid] = error;
}

std::vector<std::pair<Pid, bool>> ScriptedProcessControl::bandChanges() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

std::set<Pid> ScriptedProcessControl::banded() const {
    std::lock_guard lock(mutex_);
    return banded_;
}

int ScriptedProcessControl::liveHandles() const {
    std::lock_guard lock(mutex_);
    return handles_;
}

}  // namespace halvex::test
