/*
 * Test doubles that record what the model asks and answer from scripted state. The hardware guards
 * its own script and records with one mutex, so a test can set and read them while another thread
 * calls in; that mutex is not held while a refresh waits at the gate or while the gate is opened.
 * The limits double takes no lock, so calls to it must not overlap across threads. It edits a copy
 * of its list and hands the result to `publish`, which replaces the list and then calls the
 * observers.
 */
#include "Support/App/ModelFakes.h"

#include <algorithm>

#include "HalvexCore/HelperProtocol/HelperError.h"

namespace halvex::test {

void ScriptedModelHardware::setProbe(HelperProbe probe) {
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
}

void ScriptedModelHardware::setFilesInstalled(bool installed) {
    std::lock_guard lock(mutex_);
    filesInstalled_ = installed;
}

void ScriptedModelHardware::setNativeStatus(MCLStatus status) {
    std::lock_guard lock(mutex_);
    native_ = std::move(status);
}

// An empty optional clears the failure. Otherwise it stays for every later switch, since throwing
// does not use it up.
void ScriptedModelHardware::failSwitches(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    switchFailure_.reset();
    if (text) switchFailure_ = HelperError::remote(std::move(*text));
}

void ScriptedModelHardware::failSwitches(const HelperError& error) {
    std::lock_guard lock(mutex_);
    switchFailure_ = error;
}

int ScriptedModelHardware::heartbeats() const {
    std::lock_guard lock(mutex_);
    return heartbeats_;
}

int ScriptedModelHardware::refreshes() const {
    std::lock_guard lock(mutex_);
    return refreshes_;
}

std::vector<std::string> ScriptedModelHardware::switches() const {
    std::lock_guard lock(mutex_);
    return switches_;
}

void ScriptedModelHardware::refresh(bool force) {
    // Waits before counting, so `refreshes()` leaves out a refresh still held at the gate.
    refreshGate.pass();
    {
        std::lock_guard lock(mutex_);
        ++refreshes_;
    }
    engineSide.refresh(force);
}

HelperProbe ScriptedModelHardware::lastHelperProbe() const {
    std::lock_guard lock(mutex_);
    return probe_;
}

void ScriptedModelHardware::heartbeat() {
    std::lock_guard lock(mutex_);
    ++heartbeats_;
}

void ScriptedModelHardware::recordSwitch(const std::string& call) {
    std::lock_guard lock(mutex_);
    // Recorded before the throw, so a failed switch also shows in `switches()`.
    switches_.push_back(call);
    if (switchFailure_) throw *switchFailure_;
}

void ScriptedModelHardware::setSleepDisabled(bool disabled) {
    recordSwitch(std::string("sleep(") + (disabled ? "true" : "false") + ")");
}

void ScriptedModelHardware::setLowPowerMode(bool on) {
    recordSwitch(std::string("lowPower(") + (on ? "true" : "false") + ")");
}

bool ScriptedModelHardware::helperFilesInstalled() const {
    std::lock_guard lock(mutex_);
    return filesInstalled_;
}

MCLStatus ScriptedModelHardware::nativeLimitStatus() const {
    std::lock_guard lock(mutex_);
    return native_;
}

void ScriptedModelHardware::finishDaemonCallsWithin(double seconds) {
    {
        std::lock_guard lock(mutex_);
        // The first deadline is kept; later calls just open the gate again.
        if (!finishedWithin_) finishedWithin_ = seconds;
    }
    refreshGate.open();
}

std::optional<double> ScriptedModelHardware::finishedWithin() const {
    std::lock_guard lock(mutex_);
    return finishedWithin_;
}

void ScriptedModelHardware::interruptDaemonCalls() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    refreshGate.open();
}

bool ScriptedModelHardware::interrupted() const {
    std::lock_guard lock(mutex_);
    return interrupted_;
}

std::optional<ActiveLimit> FakeProcessLimits::limitFor(Pid pid) const {
    for (const auto& limit : current) {
        if (std::find(limit.roots.begin(), limit.roots.end(), pid) != limit.roots.end()) return limit;
    }
    return std::nullopt;
}

void FakeProcessLimits::release(Pid pid) {
    released.push_back(pid);
    const std::string id = ActiveLimit::manualId(pid);
    // Matches by the manual id, so a limit that merely has `pid` among its roots stays. Without a
    // match no observer is called, though the request is already recorded.
    if (std::none_of(current.begin(), current.end(),
                     [&id](const ActiveLimit& limit) { return limit.id == id; }))
        return;
    auto list = current;
    std::erase_if(list, [&id](const ActiveLimit& limit) { return limit.id == id; });
    publish(std::move(list));
}

void FakeProcessLimits::apply(Pid pid, const std::string& name, const ThrottleSpec& spec,
                              std::uint64_t started) {
    // Thrown before the record is made, so `applied` holds accepted requests only.
    if (refusal) throw *refusal;
    applied.push_back({pid, name, spec, started});
    auto list = current;
    const std::string id = ActiveLimit::manualId(pid);
    std::erase_if(list, [&id](const ActiveLimit& limit) { return limit.id == id; });
    ActiveLimit limit;
    limit.id = id;
    limit.name = name;
    limit.spec = spec;
    limit.roots = {pid};
    limit.processCount = 1;
    // A replaced limit moves to the front: with pids 7, 9 listed, applying 9 gives 9, 7, and the
    // observers hear of one change, not two.
    list.insert(list.begin(), limit);
    publish(std::move(list));
}

// Unlike the release by pid, this publishes even when no limit has the id, so observers can be
// called with an unchanged list.
void FakeProcessLimits::release(const std::string& id) {
    releasedIds.push_back(id);
    auto list = current;
    std::erase_if(list, [&id](const ActiveLimit& limit) { return limit.id == id; });
    publish(std::move(list));
}

int FakeProcessLimits::addObserver(LimitsObserver observer) {
    // Ids count up from 0 and are not reused after a removal. The new observer hears nothing until
    // the next publish.
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void FakeProcessLimits::publish(std::vector<ActiveLimit> limits) {
    current = std::move(limits);
    // The copy lets an observer add or remove observers during the loop: one removed meanwhile is
    // still called in this round, one added waits for the next.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) observer(current);
}

}  // namespace halvex::test
