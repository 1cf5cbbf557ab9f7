#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "Machine/AdminPrompt.h"
#include "Machine/FirmwareCharger.h"
#include "Machine/LaunchServices.h"
#include "Machine/MachineStatus.h"
#include "Machine/ModelCatalogue.h"
#include "Machine/NativeChargeLimit.h"
#include "Machine/PowerAssertionTable.h"
#include "Machine/PowerSourceState.h"
#include "Machine/SMCKeyStore.h"
#include "Machine/SimulatedBattery.h"
#include "Machine/SystemServices.h"
#include "Machine/SystemSleep.h"
#include "Platform/Clock.h"
#include "Platform/IOKit/IOReturn.h"
#include "Platform/IOKit/SMCKeyRecord.h"

namespace halvex {

/// The process at the other end of a connection to the laptop.
struct MachinePeer {
    uid_t uid = 0;
    pid_t pid = 0;
    std::uint64_t connection = 0;
};

/// One SMC request as the laptop received it.
struct SMCTraceEntry {
    std::uint64_t connection = 0;
    SMCKeyRecord request;
};

/// Result bytes of the simulated SMC firmware.
namespace smcresult {
inline constexpr std::uint8_t badCommand = 0x82;
inline constexpr std::uint8_t badArgument = 0x83;
inline constexpr std::uint8_t keyNotFound = 0x84;
inline constexpr std::uint8_t keyNotReadable = 0x85;
inline constexpr std::uint8_t keyNotWritable = 0x86;
}  // namespace smcresult

/// The simulated laptop: its model, SMC registers, battery and adapter, the native charge
/// limit, the power assertions held on it and the operating system's services. Thread-safe; the battery moves
/// lazily to the clock's time on every request, `speed` times as fast as the clock.
class Machine {
public:
    static constexpr std::string_view defaultModel = "firmware";
    static constexpr int defaultAdapterWatts = 96;
    /// The SMC requests kept for inspection.
    static constexpr std::size_t traceCapacity = 8192;

    /// Throws MachineError for an unknown model.
    explicit Machine(std::shared_ptr<const Clock> clock, std::string_view model = defaultModel);

    /// One AppleSMC user-client call: key info, read or write. Writes need uid 0.
    iokit::IOReturn smcCall(const SMCKeyRecord& request, SMCKeyRecord& reply, const MachinePeer& peer);

    /// Whether the registry has a service of this class.
    bool hasService(std::string_view className) const;
    /// The properties of the registry's first service of this class; absent when there is none.
    std::optional<nlohmann::json> registryProperties(std::string_view className);

    // Physical knobs; each throws MachineError for a value out of range.
    void plug(std::optional<int> watts = std::nullopt);
    void unplug();
    void setCharge(double percent);
    void setTemperature(double celsius);
    void setSpeed(double factor);
    void setModel(std::string_view name);

    MachineStatus status();

    /// What the adapter, the charger and the level look like now, for change notifications.
    PowerSourceState powerSourceState();

    /// The operating system's side: power settings, console session, preferences.
    SystemServices& system() { return system_; }
    const SystemServices& system() const { return system_; }
    /// System sleep and wake with their announcements.
    SystemSleep& systemSleep() { return sleep_; }
    /// launchd's system jobs and their Background approval.
    LaunchServices& launch() { return launch_; }
    /// The administrator password dialog.
    AdminPrompt& adminPrompt() { return adminPrompt_; }

    /// Posts a Darwin notification; the native limit's agent answers its own by reading
    /// the limit's preference domain (root's, where the system keeps it).
    void postNotification(std::string_view name, const MachinePeer& peer);

    /// Test hook: the key reads `bytes` of `type` from now on (until the model changes).
    void overrideSMCKey(std::string_view name, std::string_view type, std::vector<std::uint8_t> bytes);
    /// Test hook: the key is gone (until the model changes).
    void removeSMCKey(std::string_view name);

    /// Runs `action(limit, now)` on the native charge limit under the laptop's lock, with
    /// the laptop brought up to the clock's time (`now`, seconds of uptime) before and
    /// the charger following the limit after.
    template <typename Action>
    auto withNativeLimit(Action&& action) {
        std::lock_guard lock(mutex_);
        advanceLocked();
        auto result = action(nativeLimit_, clock_->uptime());
        refreshLocked();
        return result;
    }

    iokit::IOReturn createAssertion(std::string_view type, std::uint32_t level, std::string_view name,
                                    const MachinePeer& peer, std::uint32_t& id);
    iokit::IOReturn releaseAssertion(std::uint32_t id, const MachinePeer& peer);
    /// Drops the assertions of a connection that closed.
    void dropAssertions(std::uint64_t connection);

    /// The latest SMC requests, oldest first.
    std::vector<SMCTraceEntry> smcTrace() const;
    void clearSMCTrace();

private:
    void advanceLocked();
    /// Re-reads the charging keys and sets the current for the present level.
    void refreshLocked();
    /// The charger's decision at `levelPercent`, the native limit included.
    ChargerDecision decideLocked(double levelPercent);
    MachineStatus statusLocked() const;
    PowerInput powerInputLocked(const ChargerDecision& decision) const;
    SensorReadings readingsLocked() const;
    std::uint8_t readLocked(const SMCKeyRecord& request, SMCKeyRecord& reply) const;
    std::uint8_t writeLocked(const SMCKeyRecord& request);

    mutable std::mutex mutex_;
    std::shared_ptr<const Clock> clock_;
    const LaptopModel* model_;
    SMCKeyStore keys_;
    FirmwareCharger charger_;
    ChargerDecision decision_;
    NativeChargeLimit nativeLimit_;
    SimulatedBattery battery_;
    bool adapterAttached_ = true;
    int adapterWatts_ = defaultAdapterWatts;
    double systemLoadWatts_ = 7;
    double speed_ = 1;
    double lastUptime_;
    SystemServices system_;
    PowerAssertionTable assertions_;
    SystemSleep sleep_;
    std::deque<SMCTraceEntry> trace_;
    AdminPrompt adminPrompt_;
    // Last, so that the jobs' programs stop first when the laptop goes.
    LaunchServices launch_;
};

}  // namespace halvex
