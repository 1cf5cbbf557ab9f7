/*
 * Holds a group to its limit by stopping and continuing its members, or by banding them. For CPU
 * and power limits, `credit` grows by budget times elapsed time and shrinks by what `sample()`
 * measures; once it is used up the members are stopped, and the next due step continues them for a
 * short slice. Each step sets `due`, which decides when the following one may act. `order` and
 * `members` must name the same processes, since most loops look up each pid with `at()`, which
 * throws when it is missing.
 */
#include "Halvex/Processes/CapEngineState.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>

namespace halvex {
namespace {

using Kind = LimitConfig::Mode::Kind;

constexpr std::uint64_t nanosPerSecond = 1'000'000'000;
constexpr std::uint64_t relaxedCadence = 500'000'000;  // priority, pause and lifted groups
constexpr std::uint64_t idleCadence = 250'000'000;     // far below budget
constexpr std::uint64_t coolCadence = 100'000'000;     // below budget but busy
// Bounds, in seconds, for one run slice and for the shortest pause.
constexpr double shortestSlice = 0.002;
constexpr double longestSlice = 0.030;
constexpr double shortestPause = 0.001;
/// A group that wants more than its budget rests at least this share of 32 ms per overrun.
constexpr double pausePeriod = 0.032;
/// Debt forgiven beyond these many seconds of budget: at a first overrun, and once hot.
constexpr double firstDebt = 0.03;
constexpr double hotDebt = 0.25;

std::uint64_t toNanos(double seconds) {
    return seconds > 0 ? std::uint64_t(std::llround(seconds * double(nanosPerSecond))) : 0;
}

}  // namespace

CapEngineState::CapEngineState(LimitConfig config, std::uint64_t now, double ticksToNanos)
    : config(config), credit(config.bucketSize()), lastTime(now), ticksToNanos_(ticksToNanos) {}

void CapEngineState::reconfigure(const LimitConfig& newConfig) {
    // Runs while the old members and marks are still in place, so nothing stays stopped under a
    // configuration that would not continue it.
    relax();
    config = newConfig;
    credit = config.bucketSize();
    // Zero means not measured yet, so the next rate is taken whole instead of being averaged with
    // the old one.
    demand = 0;
    hot = false;
    lifted = false;
}

std::uint64_t CapEngineState::nanos(std::uint64_t cpuTime) const {
    // Skipping the conversion keeps the count exact; a double loses single nanoseconds above 2^53,
    // about 104 days of CPU time.
    if (ticksToNanos_ == 1.0) return cpuTime;
    return std::uint64_t(double(cpuTime) * ticksToNanos_);
}

void CapEngineState::step(std::uint64_t now, const std::optional<Pid>& frontmost) {
    if (now < due) return;
    // A clock reading at or before the last one counts as no time, which avoids unsigned
    // wrap-around.
    const double elapsed = now > lastTime ? double(now - lastTime) / double(nanosPerSecond) : 0.0;
    lastTime = now;
    updateLift(frontmost);
    switch (config.mode.kind) {
        case Kind::priority:
            // The band slows nobody down by stopping it: no time is held, so
            // the group is never counted as being slowed.
            sample();
            due = now + relaxedCadence;
            return;
        case Kind::pause:
            if (!lifted) {
                // Counted before `pauseMembers()`, because the elapsed time belongs to the state
                // the group was in until now.
                if (stopped && anyMarked(&CapEngineMember::stopped)) windowHeld += elapsed;
                sample();
                pauseMembers();  // also stops members that joined since
            } else {
                sample();
            }
            due = now + relaxedCadence;
            return;
        case Kind::cpu:
        case Kind::power:
            stepBudget(now, elapsed);
            return;
    }
}

void CapEngineState::stepBudget(std::uint64_t now, double elapsed) {
    const double cap = config.budget();
    const double bucket = config.bucketSize();
    if (lifted) {
        sample();
        due = now + relaxedCadence;
        return;
    }
    if (stopped) {
        // The pause has ended and earned its credit. Use is not read here; the next step samples
        // it and charges it.
        credit += elapsed * cap;
        // Soft and denied members run on: with none of them stopped, nothing was held.
        if (anyMarked(&CapEngineMember::stopped)) windowHeld += elapsed;
        resume();
        due = now + runSlice();
        return;
    }
    const Usage usage = sample();
    const double used = config.mode.kind == Kind::power ? usage.joules : usage.cpu;
    // Under half a millisecond the rate would be mostly noise, so the old demand stands.
    if (elapsed > 0.0005) {
        const double rate = used / elapsed;
        demand = demand == 0 ? rate : 0.5 * rate + 0.5 * demand;
    }
    // The cap at `bucket` keeps a long idle spell from saving up an unlimited burst.
    credit = std::min(credit + elapsed * cap - used, bucket);
    if (credit <= 0) {
        // A first overrun may follow a long unchecked stretch, so its debt is cut harder: with a
        // budget of 0.5 cores to 0.015 CPU-seconds, 30 ms of pause, against 0.125 and 250 ms once
        // hot.
        if (!hot) credit = std::max(credit, -firstDebt * cap);
        hot = true;
        credit = std::max(credit, -hotDebt * cap);
        const double rest = (1.0 - cap / std::max(cap, demand)) * pausePeriod;
        // With budget 0.5, demand 2 and credit -0.01, the debt needs 20 ms and the rest share is
        // 0.75 × 32 = 24 ms, so the pause is 24 ms. The credit is then 0.002, enough to run again.
        // The division relies on a budget above zero.
        const double pause = std::max({-credit / cap, rest, shortestPause});
        pauseMembers();
        due = now + toNanos(pause);
        return;
    }
    // Below 60% of the bucket the group is watched in short slices, so that it cannot overrun far
    // between two checks.
    hot = credit < 0.6 * bucket;
    if (hot) {
        due = now + runSlice();
    } else {
        due = now + (demand < 0.2 * cap ? idleCadence : coolCadence);
    }
}

std::uint64_t CapEngineState::runSlice() const {
    // Credit drains at demand minus budget: 0.03 CPU-seconds at demand 2 and budget 0.5 last 20
    // ms. The floor covers a demand at or below the budget, where the divisor would be zero or
    // negative.
    const double seconds = credit / std::max(demand - config.budget(), 0.001);
    // Written as a negation so that NaN, like negative credit, gives the shortest slice.
    if (!(seconds > shortestSlice)) return toNanos(shortestSlice);
    return toNanos(std::min(seconds, longestSlice));
}

CapEngineState::Usage CapEngineState::sample() {
    std::uint64_t cpuSum = 0;
    std::uint64_t energySum = 0;
    bool removed = false;
    for (const Pid pid : order) {
        const auto found = members.find(pid);
        if (found == members.end()) continue;
        CapEngineMember& member = found->second;
        const auto counters = member.handle->counters();
        if (!counters) {
            // It has exited; should it linger unreaped, it is not left stopped.
            release(member);
            members.erase(found);
            removed = true;
            continue;
        }
        const std::uint64_t cpu = nanos(counters->cpuTime);
        const std::uint64_t energy = counters->energyNanojoules;
        // A counter that went backwards counts as no use and becomes the new baseline.
        if (cpu > member.lastCPU) cpuSum += cpu - member.lastCPU;
        if (energy > member.lastEnergy) energySum += energy - member.lastEnergy;
        member.lastCPU = cpu;
        member.lastEnergy = energy;
    }
    // Without this, `pauseMembers()` and `resume()` would throw on a pid that has just been
    // erased.
    if (removed) std::erase_if(order, [this](Pid pid) { return !members.contains(pid); });
    const Usage usage{double(cpuSum) / double(nanosPerSecond), double(energySum) / double(nanosPerSecond)};
    windowCPU += usage.cpu;
    windowEnergy += usage.joules;
    return usage;
}

void CapEngineState::pauseMembers() {
    for (const Pid pid : order) {
        CapEngineMember& member = members.at(pid);
        // Members already stopped are skipped, so a repeated call reaches just the newcomers and
        // those whose signal failed before.
        if (member.soft || member.denied || member.stopped) continue;
        const int result = member.handle->signal(SIGSTOP);
        if (result == 0) {
            member.stopped = true;
        } else if (result == EPERM) {
            member.denied = true;
        }
    }
    // Set even if no member could be stopped, so that the next budget step takes the resume
    // branch; `anyMarked()` tells whether anything was really held.
    stopped = true;
}

void CapEngineState::resume() {
    // Reverse order, so a parent does not run again while its member children are still stopped.
    for (auto pid = order.rbegin(); pid != order.rend(); ++pid) {
        CapEngineMember& member = members.at(*pid);
        if (!member.stopped) continue;
        member.handle->signal(SIGCONT);
        member.stopped = false;
    }
    stopped = false;
}

void CapEngineState::relax() {
    resume();
    for (const Pid pid : order) {
        CapEngineMember& member = members.at(pid);
        if (!member.background) continue;
        member.handle->setBackground(false);
        member.background = false;
    }
}

// Touches one member and leaves the group's own `stopped` flag alone; callers erase the member
// afterwards.
void CapEngineState::release(CapEngineMember& member) {
    if (member.stopped) member.handle->signal(SIGCONT);
    if (member.background) member.handle->setBackground(false);
    member.stopped = false;
    member.background = false;
}

void CapEngineState::applyBands() {
    for (const Pid pid : order) {
        CapEngineMember& member = members.at(pid);
        bool wanted = false;
        if (lifted || member.denied) {
            // A lifted group or denied member may still be in the band; it goes on with `wanted`
            // false and is taken out.
            if (!member.background) continue;
        } else {
            wanted = config.mode.kind == Kind::priority || member.soft;
            if (member.background == wanted) continue;
        }
        const int result = member.handle->setBackground(wanted);
        // On failure `background` keeps its old value, so a later call tries again.
        if (result == 0) {
            member.background = wanted;
        } else if (result == EPERM) {
            member.denied = true;
        }
    }
}

void CapEngineState::updateLift(const std::optional<Pid>& frontmost) {
    const bool inFront = config.liftInFront && frontmost && members.contains(*frontmost);
    if (inFront) {
        // Returning here keeps the bucket from being refilled at every step in front.
        if (lifted) return;
        lifted = true;
        relax();
        credit = config.bucketSize();
        hot = false;
    } else if (lifted) {
        // Cleared first, because `applyBands()` reads it and would otherwise band nobody.
        lifted = false;
        applyBands();  // the next steps stop it again as needed
    }
}

bool CapEngineState::anyMarked(bool CapEngineMember::*mark) const {
    return std::any_of(members.begin(), members.end(),
                       [mark](const auto& entry) { return entry.second.*mark; });
}

int CapEngineState::softCount() const {
    return int(
        std::count_if(members.begin(), members.end(), [](const auto& entry) { return entry.second.soft; }));
}

CapEngineStats CapEngineState::takeStats(double interval) {
    // Held time is booked when a step ends it, so a stop begun in the previous window can push the
    // sum past this interval; hence the limit of 1.
    CapEngineStats stats{
        order,  windowCPU / interval, windowEnergy / interval, std::min(windowHeld / interval, 1.0),
        lifted, softCount()};
    windowCPU = 0;
    windowEnergy = 0;
    windowHeld = 0;
    return stats;
}

}  // namespace halvex
