/*
 * Ends a process and its helpers, tying each pid to a start time so that a reused pid is not
 * mistaken for the process meant. A plain process gets its signal directly and its helpers get the
 * same one straight after. An application asked to quit politely may take its time or refuse, so a
 * background sweep polls it and signals the helpers only once it is gone. The sweeps sit in a list
 * under a mutex, and the destructor stops and joins those still listed.
 */
#include "Halvex/Processes/ProcessQuitter.h"

#include <cerrno>
#include <csignal>

#include "Halvex/Processes/SystemErrorText.h"

namespace halvex {
namespace {

// A stop request is noticed between slices, so it waits out at most the current slice and not a
// whole interval.
constexpr double waitSlice = 0.25;  // divides the interval exactly

}  // namespace

ProcessQuitter& ProcessQuitter::shared() {
    static ProcessQuitter quitter(ProcessTable::system(), ProcessSignals::system(),
                                  RunningApplications::system(), SystemSleeper::shared());
    return quitter;
}

ProcessQuitter::ProcessQuitter(const ProcessTable& table, ProcessSignals& signals,
                               RunningApplications& applications, std::shared_ptr<Sleeper> sleeper)
    : gate_(table, signals), applications_(applications), sleeper_(std::move(sleeper)) {}

ProcessQuitter::~ProcessQuitter() {
    std::list<Sweep> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(sweeps_);
    }
    // Every thread is asked to stop before the first join, so they wind down together and not one
    // after another. They use this object's members, so none may outlive it.
    for (auto& sweep : pending) sweep.thread.request_stop();
    // Each thread is joined as the list goes.
}

std::optional<std::string> ProcessQuitter::quit(Pid pid, const std::string& name,
                                                const std::vector<Pid>& members, bool force) {
    // Pinned now: a helper that exits before it is signalled may leave its pid
    // to an unrelated process, which must never get the signal meant for it.
    std::vector<Pinned> pinnedMembers;
    for (const Pid member : members) {
        // A helper that cannot be pinned is dropped, as there would be no start time to tell it
        // from a successor.
        if (const auto held = member > 1 ? gate_.pin(member) : std::nullopt) pinnedMembers.push_back(*held);
    }
    return quit(pinned(pid, 0), name, pinnedMembers, force);
}

ProcessQuitter::Pinned ProcessQuitter::pinned(Pid pid, std::uint64_t sampled) const {
    if (sampled != 0) return Pinned{pid, sampled};
    // A start of 0 means unknown; if pinning fails too, the 0 stays and the start comparison in
    // quit is skipped.
    return gate_.pin(pid).value_or(Pinned{pid, 0});
}

std::optional<std::string> ProcessQuitter::quit(const Pinned& target, const std::string& name,
                                                const std::vector<Pinned>& members, bool force) {
    const Pid pid = target.pid;
    const Pid self = gate_.table().selfPid();
    std::vector<Pinned> others;
    for (const Pinned& member : members) {
        // The target is handled separately below, and this process must not signal itself. Pids of
        // 0 or less would address whole process groups in a kill call.
        if (member.pid <= 1 || member.pid == pid || member.pid == self) continue;
        others.push_back(member);
    }

    int refusal = gate_.check(pid);
    if (refusal == EPERM) return name + " belongs to another user or to macOS, so Halvex can't stop it.";
    // The pid may have passed to a later process since it was seen: the one meant is gone.
    if (refusal == 0 && target.started != 0) {
        const auto now = gate_.table().basics(pid);
        // A target that is gone or replaced is treated as ESRCH, which below counts as success, so
        // its helpers are still signalled.
        if (!now || now->startedMicros != target.started) refusal = ESRCH;
    }

    if (refusal == 0 && applications_.isApplication(pid)) {
        if (force) {
            applications_.forceTerminate(pid);
            signalAll(others, SIGKILL);
        } else {
            applications_.terminate(pid);
            // The sweep probes this pid over a longer time, so a target without a known start is
            // pinned once more before it begins.
            if (!others.empty()) startSweep(target.started != 0 ? target : pinned(pid, 0), std::move(others));
        }
        return std::nullopt;
    }

    const int signal = force ? SIGKILL : SIGTERM;
    const int result = refusal != 0 ? refusal : gate_.send(target, signal);
    // A target that has already ended is what the caller wanted, and helpers may have outlived it.
    if (result == 0 || result == ESRCH) {
        signalAll(others, signal);
        return std::nullopt;
    }
    if (result == EPERM) return name + " belongs to another user or to macOS, so Halvex can't stop it.";
    return "Could not stop " + name + ": " + systemErrorText(result);
}

void ProcessQuitter::signalAll(const std::vector<Pinned>& processes, int signal) const {
    // Results are ignored: one helper that is gone or refuses must not keep the rest from their
    // signal.
    for (const Pinned& process : processes) gate_.send(process, signal);
}

void ProcessQuitter::startSweep(Pinned application, std::vector<Pinned> others) {
    std::lock_guard lock(mutex_);
    // Finished sweeps are dropped whenever a new one starts, so the list does not keep growing.
    // Erasing one joins its thread, which is brief because setting the flag is the last thing the
    // thread does.
    sweeps_.remove_if([](const Sweep& sweep) { return sweep.finished->load(); });
    // Shared because the thread and its list entry both hold the flag.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    sweeps_.push_back(Sweep{finished, std::jthread([this, application, others = std::move(others),
                                                    finished](std::stop_token stop) {
                                sweep(stop, application, others);
                                finished->store(true);
                            })});
}

void ProcessQuitter::sweep(std::stop_token stop, Pinned application,
                           const std::vector<Pinned>& others) const {
    for (int probe = 0; probe < sweepProbes; ++probe) {
        if (!waitInterval(stop)) return;
        // Signal 0 delivers nothing and only tests for the process. Any result but ESRCH counts as
        // still there, and the wait goes on.
        if (gate_.send(application, 0) == ESRCH) {
            signalAll(others, SIGTERM);
            return;
        }
    }
    // Still running (perhaps the user cancelled its quit): its helpers stay.
}

bool ProcessQuitter::waitInterval(const std::stop_token& stop) const {
    for (double waited = 0; waited < sweepInterval; waited += waitSlice) {
        if (stop.stop_requested()) return false;
        sleeper_->sleep(waitSlice);
    }
    // Checked again so that a stop arriving during the last slice prevents another probe.
    return !stop.stop_requested();
}

void ProcessQuitter::waitForSweeps() {
    std::list<Sweep> pending;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined without it, so a quit on another thread can start a
        // sweep meanwhile; that later sweep is not waited for. No stop is requested, so each sweep
        // runs its full course.
        pending.swap(sweeps_);
    }
    for (auto& sweep : pending) {
        if (sweep.thread.joinable()) sweep.thread.join();
    }
}

}  // namespace halvex
