/*
 * Plays the charge hardware for engine tests from scripted state behind one mutex. Operations that
 * change charging or the adapter go through perform(), which records the call, waits out a hold
 * and then throws a scripted failure if there is one. Refreshes, the limit read-back and battery
 * readings record themselves directly, so they can be neither held nor failed. A cut is tracked
 * twice: as last commanded, and as in effect, which is what fresh readings follow.
 */
#include "Support/ScriptedHardware.h"

#include <algorithm>
#include <utility>

#include "HalvexCore/MCL/MCLError.h"

namespace halvex::test {

namespace {

std::string flag(bool value) {
    return value ? "true" : "false";
}

// Works by exclusion on the recorded text, so a newly recorded kind of call counts as an action
// unless its prefix is added here.
bool isAction(const std::string& call) {
    for (const char* passive : {"refresh(", "currentAppliedLimit(", "readBattery("}) {
        if (call.starts_with(passive)) return false;
    }
    return true;
}

}  // namespace

void ScriptedHardware::setBackend(ChargeBackendKind backend) {
    std::lock_guard lock(mutex_);
    backend_ = backend;
}

void ScriptedHardware::setHelperAvailable(bool available) {
    std::lock_guard lock(mutex_);
    helperAvailable_ = available;
}

void ScriptedHardware::setHelperStatus(std::optional<HelperStatus> status) {
    std::lock_guard lock(mutex_);
    helperStatus_ = std::move(status);
}

void ScriptedHardware::setAppliedLimit(std::optional<int> limit) {
    std::lock_guard lock(mutex_);
    appliedLimit_ = limit;
}

void ScriptedHardware::fail(Operation operation, std::string text, int times) {
    // Takes no lock here, because failWith() locks the same non-recursive mutex.
    failWith(operation, std::make_exception_ptr(MCLError(std::move(text))), times);
}

void ScriptedHardware::failWith(Operation operation, std::exception_ptr error, int times) {
    std::lock_guard lock(mutex_);
    failures_.insert_or_assign(operation, Failure{std::move(error), times});
}

void ScriptedHardware::succeed(Operation operation) {
    std::lock_guard lock(mutex_);
    failures_.erase(operation);
}

void ScriptedHardware::hold(Operation operation) {
    std::lock_guard lock(mutex_);
    held_.insert(operation);
}

void ScriptedHardware::letGo(Operation operation) {
    {
        std::lock_guard lock(mutex_);
        held_.erase(operation);
    }
    // Held operations share one condition variable, so all waiters wake and each rechecks its own
    // operation.
    holdChanged_.notify_all();
}

int ScriptedHardware::holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
}

void ScriptedHardware::setChargerConnected(bool connected) {
    std::lock_guard lock(mutex_);
    chargerConnected_ = connected;
}

void ScriptedHardware::setCutTakesEffect(bool takesEffect) {
    std::lock_guard lock(mutex_);
    cutTakesEffect_ = takesEffect;
}

void ScriptedHardware::setReleaseTakesEffect(bool takesEffect) {
    std::lock_guard lock(mutex_);
    releaseTakesEffect_ = takesEffect;
}

void ScriptedHardware::setReadingPercentage(int percentage) {
    std::lock_guard lock(mutex_);
    readingPercentage_ = percentage;
}

std::vector<std::string> ScriptedHardware::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> ScriptedHardware::actions() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result), isAction);
    return result;
}

int ScriptedHardware::readingCount() const {
    std::lock_guard lock(mutex_);
    return readings_;
}

bool ScriptedHardware::adapterCut() const {
    std::lock_guard lock(mutex_);
    return adapterCut_;
}

// Forgets the history only; scripted values, failures, holds and the state of the cut stay.
void ScriptedHardware::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    readings_ = 0;
}

void ScriptedHardware::perform(Operation operation, const std::string& call) {
    std::unique_lock lock(mutex_);
    // Recorded before the wait, so a test can see a held call in calls() while it is still
    // blocked.
    calls_.push_back(call);
    if (held_.contains(operation)) {
        ++holding_;
        // The wait gives up the mutex, which lets the test thread call holding() and letGo()
        // meanwhile.
        holdChanged_.wait(lock, [&] { return !held_.contains(operation); });
        --holding_;
    }
    // Looked up after the hold, so a failure scripted or removed during the wait applies to the
    // waiting call.
    const auto it = failures_.find(operation);
    if (it == failures_.end()) return;
    // Copied out first, since the next line may erase the entry that owns it.
    const std::exception_ptr error = it->second.error;
    // With a count of 2, the first call leaves 1 and throws, the second reaches 0, drops the entry
    // and still throws, and the third succeeds.
    if (it->second.remaining > 0 && --it->second.remaining == 0) failures_.erase(it);
    std::rethrow_exception(error);
}

void ScriptedHardware::refresh(bool force) {
    std::lock_guard lock(mutex_);
    calls_.push_back("refresh(" + flag(force) + ")");
}

ChargeBackendKind ScriptedHardware::backend() const {
    std::lock_guard lock(mutex_);
    return backend_;
}

bool ScriptedHardware::helperAvailable() const {
    std::lock_guard lock(mutex_);
    return helperAvailable_;
}

std::optional<HelperStatus> ScriptedHardware::lastHelperStatus() const {
    std::lock_guard lock(mutex_);
    return helperStatus_;
}

// The percentage is left out of the record: applyLimit(80, 50) is stored as "applyLimit(80)".
void ScriptedHardware::applyLimit(int limit, int) {
    perform(Operation::applyLimit, "applyLimit(" + std::to_string(limit) + ")");
}

void ScriptedHardware::clearLimit() {
    perform(Operation::clearLimit, "clearLimit()");
}

void ScriptedHardware::setChargingAllowed(bool allowed, int) {
    perform(Operation::setChargingAllowed, "setChargingAllowed(" + flag(allowed) + ")");
}

void ScriptedHardware::pauseCharging(int currentPercentage) {
    perform(Operation::pauseCharging, "pauseCharging(" + std::to_string(currentPercentage) + ")");
}

// Reports what setAppliedLimit() scripted; applyLimit() and clearLimit() do not change it.
std::optional<int> ScriptedHardware::currentAppliedLimit() {
    std::lock_guard lock(mutex_);
    calls_.push_back("currentAppliedLimit()");
    return appliedLimit_;
}

void ScriptedHardware::setAdapterCut(bool cut) {
    // A scripted failure throws here and leaves the cut as it was. perform() has released the
    // mutex on return, so it can be locked again below.
    perform(Operation::setAdapterCut, "setAdapterCut(" + flag(cut) + ")");
    std::lock_guard lock(mutex_);
    adapterCut_ = cut;
    // When cuts are scripted to have no effect, adapterCut() turns true while readings still show
    // the charger; a release without effect likewise leaves readings unplugged.
    if (cut && cutTakesEffect_) cutInEffect_ = true;
    if (!cut && releaseTakesEffect_) cutInEffect_ = false;
}

BatterySnapshot ScriptedHardware::readBattery() {
    std::lock_guard lock(mutex_);
    calls_.push_back("readBattery()");
    ++readings_;
    BatterySnapshot reading;
    reading.percentage = readingPercentage_;
    reading.isPluggedIn = chargerConnected_ && !cutInEffect_;
    reading.timestamp = Date{1.0};
    return reading;
}

}  // namespace halvex::test
