/*
 * Keeps the state of the helper's platform in memory, each fake behind its own mutex, so a test
 * can inspect it while the code under test calls from another thread. Calls to the charge limit
 * and pmset are logged before a failure knob is looked at, so refused ones show up too. Work held
 * at a gate waits without the mutex, which leaves the accessors usable meanwhile.
 */
#include "Support/HelperFakes.h"

#include "HalvexCore/MCL/MCLError.h"
#include "HalvexHelper/HelperFailure.h"

namespace halvex::test {

MCLStatus FakeNativeLimit::status() {
    std::lock_guard lock(mutex_);
    return status_;
}

void FakeNativeLimit::setStatus(MCLStatus status) {
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
}

// The caller must hold mutex_, which is not recursive; locking here again would deadlock.
void FakeNativeLimit::record(std::string call) {
    calls_.push_back(std::move(call));
}

void FakeNativeLimit::setLimit(int percent) {
    std::lock_guard lock(mutex_);
    record("setLimit " + std::to_string(percent));
    if (!clientApplies) throw MCLError("limit refused");
    status_.enabled = true;
    status_.appliedLimit = percent;
}

void FakeNativeLimit::enable() {
    std::lock_guard lock(mutex_);
    record("enable");
    if (enableFails) throw MCLError("enable refused");
    status_.enabled = true;
}

void FakeNativeLimit::disable() {
    std::lock_guard lock(mutex_);
    record("disable");
    // The applied limit stays in the status, unlike when the domain switches the feature off.
    if (!disableIgnored) status_.enabled = false;
}

void FakeNativeLimit::setDomainValue(std::string_view key, std::optional<nlohmann::json> value) {
    std::lock_guard lock(mutex_);
    if (value) {
        record("set " + std::string(key) + " " + value->dump());
        // Changes the domain only; the status follows when postDomainChanged runs.
        domain_[std::string(key)] = *value;
    } else {
        record("remove " + std::string(key));
        domain_.erase(std::string(key));
    }
}

bool FakeNativeLimit::synchronizeDomain() {
    std::lock_guard lock(mutex_);
    record("synchronize");
    return !synchronizeFails;
}

void FakeNativeLimit::postDomainChanged() {
    std::lock_guard lock(mutex_);
    record("post");
    if (!agentApplies) return;
    const auto state = domain_.find("MCLFeatureState");
    // Looked at before the limit, so a state of 0 wins over a limit still in the domain. With
    // disableIgnored set it falls through, and the limit below can apply.
    if (state != domain_.end() && state->second == 0 && !disableIgnored) {
        status_.enabled = false;
        status_.appliedLimit.reset();
        return;
    }
    const auto limit = domain_.find("mclLimitValue");
    // With agentMinimum 80, a limit of 70 leaves the status as it was, while 80 is applied.
    if (limit != domain_.end() && limit->second.get<int>() >= agentMinimum) {
        status_.enabled = true;
        status_.appliedLimit = limit->second.get<int>();
    }
}

std::vector<std::string> FakeNativeLimit::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::map<std::string, nlohmann::json> FakeNativeLimit::domain() const {
    std::lock_guard lock(mutex_);
    return domain_;
}

PmsetOutput FakePmset::run(const std::vector<std::string>& arguments) {
    std::string joined;
    // For example, "-a", "disablesleep", "1" becomes "-a disablesleep 1".
    for (const auto& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the gate, so a run that is being held is already listed.
        runs_.push_back(joined);
    }
    runGate.pass();
    std::lock_guard lock(mutex_);
    if (launchFails) throw HelperFailure("No such file or directory");
    // Returns before the switch is touched, so a failed run changes nothing.
    if (exitStatus != 0) return PmsetOutput{exitStatus, "garbage\n"};
    // The first argument is not checked, and a value other than "1" turns the switch off.
    if (arguments.size() == 3 && arguments[1] == "disablesleep") sleepDisabled_ = arguments[2] == "1";
    if (arguments.size() == 1 && arguments[0] == "-g") {
        return PmsetOutput{0, output.value_or(std::string("System-wide power settings:\n SleepDisabled\t\t") +
                                              (sleepDisabled_ ? "1" : "0") + "\n")};
    }
    return PmsetOutput{0, ""};
}

std::vector<std::string> FakePmset::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

bool FakePmset::sleepDisabled() const {
    std::lock_guard lock(mutex_);
    return sleepDisabled_;
}

void FakePmset::setSleepDisabled(bool disabled) {
    std::lock_guard lock(mutex_);
    sleepDisabled_ = disabled;
}

std::optional<UserIds> FakeConsoleUser::copyConsoleUser() {
    lookupGate.pass();
    std::function<void()> late;
    {
        std::lock_guard lock(mutex_);
        late = beforeEachAnswer_;
    }
    // Runs on a copy and without the lock, so the work may call set() or failNext(); the state is
    // read afterwards, so such a change already shows in this answer.
    if (late) late();
    std::lock_guard lock(mutex_);
    // After failNext(2) two lookups return nothing and the third returns the user. A failure looks
    // the same to the caller as no user being set.
    if (failures_ > 0) {
        --failures_;
        return std::nullopt;
    }
    return user_;
}

void FakeConsoleUser::beforeEachAnswer(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    beforeEachAnswer_ = std::move(work);
}

void FakeConsoleUser::failNext(int count) {
    std::lock_guard lock(mutex_);
    failures_ = count;
}

void FakeConsoleUser::set(std::optional<UserIds> user) {
    std::lock_guard lock(mutex_);
    user_ = user;
}

bool FakeAdapterSensor::isPluggedIn() {
    std::lock_guard lock(mutex_);
    ++reads_;
    return pluggedIn_;
}

void FakeAdapterSensor::set(bool pluggedIn) {
    std::lock_guard lock(mutex_);
    pluggedIn_ = pluggedIn;
}

int FakeAdapterSensor::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

}  // namespace halvex::test
