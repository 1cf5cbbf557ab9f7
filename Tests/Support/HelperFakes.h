#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "HalvexHelper/HelperPlatform.h"
#include "Support/HoldGate.h"

namespace halvex::test {

/// A scripted native charge limit: the client and the power agent that reads the
/// preference domain. Changes show in `status()` at once; the knobs make them fail or
/// never apply.
class FakeNativeLimit final : public NativeLimitSystem {
public:
    MCLStatus status() override;
    void setLimit(int percent) override;
    void enable() override;
    void disable() override;
    void setDomainValue(std::string_view key, std::optional<nlohmann::json> value) override;
    bool synchronizeDomain() override;
    void postDomainChanged() override;

    void setStatus(MCLStatus status);
    /// Every call in order, as "enable", "setLimit 70", "set mclLimitValue 70",
    /// "remove mclLimitValue", "synchronize", "post".
    std::vector<std::string> calls() const;
    /// The domain's keys as last written.
    std::map<std::string, nlohmann::json> domain() const;

    // Knobs.
    bool agentApplies = true;   ///< the agent applies the domain's limit when notified
    bool clientApplies = true;  ///< setLimit changes the applied limit
    bool enableFails = false;
    bool disableIgnored = false;  ///< disable() and the domain leave it enabled
    bool synchronizeFails = false;
    /// Lowest limit the agent applies (the platform's own rule for callers that are not root).
    int agentMinimum = 0;

private:
    static MCLStatus supportedAndOff() {
        MCLStatus status;
        status.supported = true;
        return status;
    }
    void record(std::string call);

    mutable std::mutex mutex_;
    MCLStatus status_ = supportedAndOff();
    std::map<std::string, nlohmann::json> domain_;
    std::vector<std::string> calls_;
};

/// A scripted pmset that keeps the sleep switch as state and prints it for "-g".
class FakePmset final : public PmsetTool {
public:
    PmsetOutput run(const std::vector<std::string>& arguments) override;

    /// Every run's arguments joined by blanks.
    std::vector<std::string> runs() const;
    bool sleepDisabled() const;
    void setSleepDisabled(bool disabled);

    /// Runs wait here while it is closed, to keep the operations queue busy.
    HoldGate runGate;

    // Knobs.
    bool launchFails = false;
    int exitStatus = 0;
    /// Printed for "-g" instead of the real state when set.
    std::optional<std::string> output;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> runs_;
    bool sleepDisabled_ = false;
};

/// A console user set by the test.
class FakeConsoleUser final : public ConsoleUserSource {
public:
    std::optional<UserIds> copyConsoleUser() override;
    void set(std::optional<UserIds> user);
    /// Makes the next `count` lookups fail, as a system that does not answer in time.
    void failNext(int count);
    /// Lookups wait here while it is closed, as at a system slow to answer.
    HoldGate lookupGate;
    /// Runs in every lookup before it answers (to make each answer late); none by default.
    void beforeEachAnswer(std::function<void()> work);

private:
    std::mutex mutex_;
    std::optional<UserIds> user_;
    int failures_ = 0;
    std::function<void()> beforeEachAnswer_;
};

/// An adapter whose presence the test sets; counts how often it was read.
class FakeAdapterSensor final : public AdapterSensor {
public:
    bool isPluggedIn() override;
    void set(bool pluggedIn);
    int reads() const;

private:
    mutable std::mutex mutex_;
    bool pluggedIn_ = true;
    int reads_ = 0;
};

/// One of each fake, and the platform made of them.
struct HelperFakes {
    std::shared_ptr<FakeNativeLimit> nativeLimit = std::make_shared<FakeNativeLimit>();
    std::shared_ptr<FakePmset> pmset = std::make_shared<FakePmset>();
    std::shared_ptr<FakeConsoleUser> consoleUser = std::make_shared<FakeConsoleUser>();
    std::shared_ptr<FakeAdapterSensor> adapter = std::make_shared<FakeAdapterSensor>();

    HelperPlatform platform() const { return HelperPlatform{nativeLimit, pmset, consoleUser, adapter}; }
};

}  // namespace halvex::test
