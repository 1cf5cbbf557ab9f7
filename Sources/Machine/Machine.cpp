/*
 * Simulates a laptop on demand: no thread runs between calls, and a call that depends on time
 * first moves the battery from lastUptime_ to the clock's present. The SMC keys feed the charger's
 * decision, the native limit may change it, and the result becomes the battery's power input;
 * decision_ keeps the latest one for readings and status. Methods ending in Locked expect mutex_
 * to be held, except during construction. The physical knobs advance before they change a value,
 * so that time already passed counts under the old settings.
 */
#include "Machine/Machine.h"

#include <algorithm>
#include <cmath>

#include "Machine/MachineError.h"
#include "Machine/RegistryEntry.h"

namespace halvex {
namespace {

/// Simulated seconds per integration step; a long stretch takes longer steps instead.
constexpr double stepSeconds = 10;
// Bounds the work of one call. Up to 200,000 simulated seconds fit in steps of 10 s; 400,000 are
// covered in steps of 20 s.
constexpr double maxSteps = 20000;
constexpr double adapterEfficiency = 0.92;

const LaptopModel& modelNamed(std::string_view name) {
    const LaptopModel* model = findModel(name);
    if (model == nullptr) {
        throw MachineError("unknown model \"" + std::string(name) + "\" (models: " + modelNames() + ")");
    }
    return *model;
}

void require(bool condition, const char* text) {
    if (!condition) throw MachineError(text);
}

}  // namespace

// Members are initialised in the order of their declaration: keys_ and nativeLimit_ read model_,
// so it must stay declared before them. The clock must not be null.
Machine::Machine(std::shared_ptr<const Clock> clock, std::string_view model)
    : clock_(std::move(clock)),
      model_(&modelNamed(model)),
      keys_(*model_),
      nativeLimit_(model_->nativeLimitSupported),
      lastUptime_(clock_->uptime()) {
    refreshLocked();
}

ChargerDecision Machine::decideLocked(double levelPercent) {
    ChargerDecision decision = charger_.decide(keys_, levelPercent);
    nativeLimit_.constrain(decision, levelPercent);
    return decision;
}

// Needed after a change to the keys, adapter, level, model or native limit; otherwise decision_
// and the battery's current would still reflect the old state.
void Machine::refreshLocked() {
    decision_ = decideLocked(battery_.levelPercent());
    battery_.settle(powerInputLocked(decision_));
}

void Machine::advanceLocked() {
    const double now = clock_->uptime();
    // At speed 100, 60 s on the clock become 6000 simulated seconds, taken in 600 steps of 10 s.
    // At speed 1, 25 s become 3 steps of about 8.3 s.
    const double simulated = (now - lastUptime_) * speed_;
    // Moved even when nothing is simulated, so time spent on a model without a battery is not
    // caught up later.
    lastUptime_ = now;
    // The native limit runs on the clock's time, not on simulated time.
    nativeLimit_.advance(now);
    if (model_->hasBattery && simulated > 0 && std::isfinite(simulated)) {
        const double steps = std::clamp(std::ceil(simulated / stepSeconds), 1.0, maxSteps);
        const double dt = simulated / steps;
        for (double i = 0; i < steps; ++i) {
            // Decided anew for each step, because the level moves and may cross a charging
            // threshold within one long stretch.
            decision_ = decideLocked(battery_.levelPercent());
            battery_.step(dt, powerInputLocked(decision_));
        }
    }
    refreshLocked();
}

PowerInput Machine::powerInputLocked(const ChargerDecision& decision) const {
    PowerInput input;
    // An adapter that is attached but cut counts as absent, so the battery carries the load.
    input.externalPower = adapterAttached_ && !decision.adapterCut;
    input.chargingAllowed = model_->hasBattery && decision.chargingAllowed;
    input.targetPercent = decision.limitPercent.value_or(100);
    input.systemLoadWatts = systemLoadWatts_;
    return input;
}

SensorReadings Machine::readingsLocked() const {
    const bool external = adapterAttached_ && !decision_.adapterCut;
    const double batteryWatts = model_->hasBattery ? battery_.powerWatts() : 0;
    SensorReadings readings;
    readings.temperatureCelsius = battery_.temperatureCelsius();
    readings.systemWatts = systemLoadWatts_;
    // Only charging power adds to the load, and it is grossed up for the loss: 7 W of load and 46
    // W into the battery take 7 + 46 / 0.92 = 57 W. A discharging battery adds 0.
    readings.adapterInputWatts =
        external ? systemLoadWatts_ + std::max(0.0, batteryWatts) / adapterEfficiency : 0;
    readings.currentMilliamps = battery_.currentAmps() * 1000;
    readings.voltageMillivolts = battery_.voltageVolts() * 1000;
    readings.fullChargeCapacitymAh = battery_.specification().fullChargeCapacitymAh;
    readings.remainingCapacitymAh = battery_.remainingmAh();
    return readings;
}

iokit::IOReturn Machine::smcCall(const SMCKeyRecord& request, SMCKeyRecord& reply, const MachinePeer& peer) {
    std::lock_guard lock(mutex_);
    advanceLocked();
    // Recorded before the checks, so refused writes and unknown commands show up in the trace too.
    trace_.push_back({peer.connection, request});
    if (trace_.size() > traceCapacity) trace_.pop_front();

    reply = SMCKeyRecord{};
    reply.setKey(request.key());
    switch (request.command()) {
        case SMCKeyRecord::readKeyInfo:
            if (const KeyDefinition* key = keys_.find(request.key())) {
                reply.setDataSize(key->size);
                reply.setDataType(SMCKeyStore::code(key->type));
                reply.setAttributes(key->attributes);
            } else {
                reply.setResult(smcresult::keyNotFound);
            }
            break;
        case SMCKeyRecord::readBytes:
            reply.setResult(readLocked(request, reply));
            break;
        case SMCKeyRecord::writeBytes:
            // The user client refuses before the firmware sees the request.
            if (peer.uid != 0) return iokit::kIOReturnNotPrivileged;
            reply.setResult(writeLocked(request));
            break;
        default:
            // A firmware error travels in the reply's result byte while the call itself succeeds.
            // Only an unprivileged write fails the call.
            reply.setResult(smcresult::badCommand);
            break;
    }
    return iokit::kIOReturnSuccess;
}

std::uint8_t Machine::readLocked(const SMCKeyRecord& request, SMCKeyRecord& reply) const {
    const KeyDefinition* key = keys_.find(request.key());
    if (key == nullptr) return smcresult::keyNotFound;
    if ((key->attributes & keyReadable) == 0) return smcresult::keyNotReadable;
    // The size must match exactly; a caller can learn it through readKeyInfo.
    if (request.dataSize() != key->size) return smcresult::badArgument;
    const auto value = keys_.value(*key, readingsLocked());
    std::copy_n(value.begin(), std::min<std::size_t>(value.size(), SMCKeyRecord::dataCapacity), reply.data());
    reply.setDataSize(key->size);
    return 0;
}

std::uint8_t Machine::writeLocked(const SMCKeyRecord& request) {
    const KeyDefinition* key = keys_.find(request.key());
    if (key == nullptr) return smcresult::keyNotFound;
    // A key whose value does not come from the store refuses writes, even if its attributes allow
    // them.
    if ((key->attributes & keyWritable) == 0 || key->source != KeySource::stored)
        return smcresult::keyNotWritable;
    if (request.dataSize() != key->size || key->size > SMCKeyRecord::dataCapacity)
        return smcresult::badArgument;
    keys_.store(*key, request.data());
    // Applies a changed charging key at once, so the next advance starts from the new decision.
    refreshLocked();
    return 0;
}

bool Machine::hasService(std::string_view className) const {
    std::lock_guard lock(mutex_);
    if (className == "AppleSMC") return true;
    if (className == "AppleSmartBattery") return model_->hasBattery;
    return false;
}

std::optional<nlohmann::json> Machine::registryProperties(std::string_view className) {
    std::lock_guard lock(mutex_);
    if (className == "AppleSMC") return nlohmann::json{{"IOClass", "AppleSMC"}};
    if (className != "AppleSmartBattery" || !model_->hasBattery) return std::nullopt;
    advanceLocked();
    return batteryRegistryEntry(statusLocked(), decision_, battery_.specification().serialNumber);
}

PowerSourceState Machine::powerSourceState() {
    std::lock_guard lock(mutex_);
    advanceLocked();
    const MachineStatus s = statusLocked();
    // Without a battery, statusLocked returns early, so charging and percentage keep their initial
    // values.
    return {s.externalConnected, s.charging, s.percentage};
}

void Machine::postNotification(std::string_view name, const MachinePeer& peer) {
    system_.recordNotification(name, peer.uid);
    if (name != NativeChargeLimit::changedNotification) return;
    // Read as uid 0 whoever posted, and before withNativeLimit, which takes mutex_ itself and so
    // must not be called with it held.
    const auto domain = system_.readPreferences(0, NativeChargeLimit::preferenceDomain);
    withNativeLimit([&](NativeChargeLimit& limit, double now) {
        limit.preferencesChanged(domain, now);
        // withNativeLimit stores the action's result in a variable, so the action cannot return
        // void.
        return true;
    });
}

void Machine::overrideSMCKey(std::string_view name, std::string_view type, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    keys_.overrideKey(name, type, std::move(bytes));
    refreshLocked();
}

void Machine::removeSMCKey(std::string_view name) {
    std::lock_guard lock(mutex_);
    keys_.removeKey(name);
    refreshLocked();
}

void Machine::plug(std::optional<int> watts) {
    require(!watts || (*watts >= 1 && *watts <= 500), "adapter watts must be 1...500");
    std::lock_guard lock(mutex_);
    // The time so far is simulated with the adapter in its earlier state.
    advanceLocked();
    adapterAttached_ = true;
    if (watts) adapterWatts_ = *watts;
    refreshLocked();
}

void Machine::unplug() {
    std::lock_guard lock(mutex_);
    advanceLocked();
    adapterAttached_ = false;
    refreshLocked();
}

void Machine::setCharge(double percent) {
    require(std::isfinite(percent) && percent >= 0 && percent <= 100, "charge must be 0...100");
    std::lock_guard lock(mutex_);
    advanceLocked();
    // Set after the advance; otherwise the pending time would move the level away from the
    // requested value.
    battery_.setLevelPercent(percent);
    refreshLocked();
}

void Machine::setTemperature(double celsius) {
    require(std::isfinite(celsius) && celsius >= -40 && celsius <= 150, "temperature must be -40...150 °C");
    std::lock_guard lock(mutex_);
    advanceLocked();
    battery_.setTemperature(celsius);
    refreshLocked();
}

void Machine::setSpeed(double factor) {
    require(std::isfinite(factor) && factor > 0 && factor <= 100000,
            "speed must be above 0 and at most 100000");
    std::lock_guard lock(mutex_);
    advanceLocked();  // the time so far counts at the old speed
    speed_ = factor;
}

void Machine::setModel(std::string_view name) {
    // Looked up before anything changes, so an unknown name throws and leaves the laptop as it
    // was.
    const LaptopModel& model = modelNamed(name);
    std::lock_guard lock(mutex_);
    advanceLocked();
    model_ = &model;
    // A new store drops written values, overrides and removals. The battery is kept, so its level
    // carries over to the new model.
    keys_ = SMCKeyStore(model);
    charger_.reset();
    nativeLimit_.reset(model.nativeLimitSupported);
    refreshLocked();
}

MachineStatus Machine::status() {
    std::lock_guard lock(mutex_);
    advanceLocked();
    return statusLocked();
}

MachineStatus Machine::statusLocked() const {
    const SensorReadings readings = readingsLocked();
    MachineStatus s;
    s.model = model_->name;
    s.modelDescription = model_->description;
    s.hasBattery = model_->hasBattery;
    s.adapterAttached = adapterAttached_;
    s.adapterWatts = adapterWatts_;
    s.adapterCut = decision_.adapterCut;
    s.externalConnected = adapterAttached_ && !decision_.adapterCut;
    s.limitPercent = decision_.limitPercent;
    s.limitDescription = decision_.limitDescription;
    s.systemWatts = readings.systemWatts;
    s.adapterInputWatts = readings.adapterInputWatts;
    s.speed = speed_;
    s.assertions = assertions_.shown(system_.consoleUser().uid, MachineStatus::maxAssertionsShown);
    // The full count, which can exceed the capped list above.
    s.assertionsHeld = assertions_.size();
    s.nativeLimitSupported = nativeLimit_.supported();
    s.nativeLimitEnabled = nativeLimit_.enabled();
    // A negative limit means that none is set, and the field is then left alone.
    if (nativeLimit_.limit() >= 0) s.nativeLimit = nativeLimit_.limit();
    const PowerSettings power = system_.powerSettings();
    s.sleepDisabled = power.sleepDisabled;
    s.lowPowerMode = power.lowPowerMode;
    const ConsoleSession console = system_.consoleUser();
    s.consoleUid = console.uid;
    s.consoleGid = console.gid;
    // The battery fields below keep their initial values on a model without one.
    if (!model_->hasBattery) {
        s.chargeState = "no battery";
        return s;
    }
    const auto& specification = battery_.specification();
    s.percentage = battery_.percentage();
    s.levelPercent = battery_.levelPercent();
    s.remainingmAh = battery_.remainingmAh();
    s.fullChargeCapacitymAh = specification.fullChargeCapacitymAh;
    s.designCapacitymAh = specification.designCapacitymAh;
    s.cycleCount = specification.cycleCount;
    s.serialNumber = specification.serialNumber;
    s.temperatureCelsius = battery_.temperatureCelsius();
    s.voltageVolts = battery_.voltageVolts();
    s.currentAmps = battery_.currentAmps();
    s.batteryWatts = battery_.powerWatts();
    s.charging = s.externalConnected && s.currentAmps > 0;
    s.fullyCharged = s.externalConnected && s.percentage >= 100;
    // The order decides which reason is shown. With a limit of 80 and no inhibition, a level of
    // 80.4 that is not charging reads "limit reached" and one of 79 "holding in the band"; when
    // inhibited, both read "inhibited".
    if (s.charging) {
        s.chargeState = "charging";
    } else if (!s.externalConnected) {
        s.chargeState = s.adapterAttached ? "discharging (adapter cut)" : "discharging (on battery)";
    } else if (s.fullyCharged) {
        s.chargeState = "not charging (fully charged)";
    } else if (decision_.inhibited) {
        s.chargeState = "not charging (inhibited)";
    } else if (s.limitPercent && s.levelPercent >= *s.limitPercent) {
        s.chargeState = "not charging (limit reached)";
    } else {
        s.chargeState = "not charging (holding in the band)";
    }
    return s;
}

iokit::IOReturn Machine::createAssertion(std::string_view type, std::uint32_t level, std::string_view name,
                                         const MachinePeer& peer, std::uint32_t& id) {
    std::lock_guard lock(mutex_);
    // The time is not advanced, since assertions play no part in the battery's power input.
    return assertions_.create(type, level, name, {peer.connection, peer.pid, peer.uid},
                              system_.consoleUser().uid, id);
}

iokit::IOReturn Machine::releaseAssertion(std::uint32_t id, const MachinePeer& peer) {
    std::lock_guard lock(mutex_);
    return assertions_.release(id, {peer.connection, peer.pid, peer.uid});
}

void Machine::dropAssertions(std::uint64_t connection) {
    std::lock_guard lock(mutex_);
    assertions_.dropOwner(connection);
}

std::vector<SMCTraceEntry> Machine::smcTrace() const {
    std::lock_guard lock(mutex_);
    // A copy made under the lock, so later requests do not disturb the caller's reading.
    return {trace_.begin(), trace_.end()};
}

void Machine::clearSMCTrace() {
    std::lock_guard lock(mutex_);
    trace_.clear();
}

}  // namespace halvex
