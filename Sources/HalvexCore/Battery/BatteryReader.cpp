/*
 * Builds a snapshot in layers, where a later source replaces an earlier one if its value is
 * acceptable. read() copies the battery's registry properties once and fills the fields from them,
 * then readSensors() refines temperature and power from the SMC. Battery power shows the order:
 * the BatteryData figure first, then telemetry or volts times amps, and last the SMC's own current
 * and voltage. Moving these steps changes which source wins.
 */
#include "HalvexCore/Battery/BatteryReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "HalvexCore/Battery/MacOSHealthQuery.h"
#include "HalvexCore/Battery/RegistryProperties.h"
#include "Platform/ProcessInfo.h"

namespace halvex {
namespace {

constexpr std::string_view batteryClass = "AppleSmartBattery";
/// Telemetry past half a kilowatt is a glitch, not a battery.
constexpr std::int64_t largestTelemetrymW = 499'999;
constexpr double largestPowerWatts = 500;

/// Counts in milli-units (mV, mA, mW) as units, in floating point.
double fromMilli(std::int64_t value) {
    return static_cast<double>(value) / 1000;
}

std::optional<double> fromMilli(std::optional<std::int64_t> value) {
    if (!value) return std::nullopt;
    return fromMilli(*value);
}

/// The battery entry's properties; absent without an entry or a dictionary of them.
std::optional<nlohmann::json> copyBatteryProperties(iokit::Registry& registry) {
    const iokit::ServiceHandle service = registry.matchingService(batteryClass);
    if (service == 0) return std::nullopt;
    nlohmann::json properties;
    const iokit::IOReturn result = registry.createProperties(service, properties);
    // Released before the result is examined, so the handle is given back on failure too.
    registry.release(service);
    if (result != iokit::kIOReturnSuccess || !properties.is_object()) return std::nullopt;
    return properties;
}

/// Watts of a power sensor in its accepted range (negative zero read as zero).
std::optional<double> powerSensor(float reading) {
    const double watts = static_cast<double>(reading);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(watts >= 0 && watts < largestPowerWatts)) return std::nullopt;
    return watts + 0.0;
}

void readAdapter(const RegistryProperties& adapter, BatterySnapshot& snapshot, bool withName) {
    snapshot.adapterWatts = adapter.intValue("Watts");
    snapshot.adapterVoltageVolts = fromMilli(adapter.integer("AdapterVoltage"));
    snapshot.adapterCurrentAmps = fromMilli(adapter.integer("Current"));
    if (withName) snapshot.adapterName = adapter.string("Name");
}

/// Whatever `body` reads stays unread when the SMC refuses it.
template <typename Body>
void ignoringSMCErrors(Body&& body) {
    // Each sensor gets its own call, so a refused key skips the rest of that body and leaves the
    // other sensors to be read. Other exceptions pass through.
    try {
        body();
    } catch (const SMCError&) {
    }
}

}  // namespace

BatteryReader::BatteryReader(std::shared_ptr<SMCConnection> smc)
    : BatteryReader(std::move(smc), iokit::Registry::system(), SystemClock::shared()) {}

BatteryReader::BatteryReader(std::shared_ptr<SMCConnection> smc, std::shared_ptr<iokit::Registry> registry,
                             std::shared_ptr<const Clock> clock)
    : smc_(std::move(smc)), registry_(std::move(registry)), clock_(std::move(clock)) {}

BatterySnapshot BatteryReader::read() const {
    BatterySnapshot snapshot;
    const auto properties = copyBatteryProperties(*registry_);
    if (!properties) return snapshot;
    const RegistryProperties p(&*properties);
    const RegistryProperties batteryData = p.dictionary("BatteryData");

    snapshot.percentage = p.intValue("CurrentCapacity").value_or(0);
    snapshot.isPluggedIn =
        firstOf(p.boolean("ExternalConnected"), p.boolean("AppleRawExternalConnected")).value_or(false);
    snapshot.isCharging = p.boolean("IsCharging").value_or(false);
    snapshot.fullyCharged = p.boolean("FullyCharged").value_or(false);
    // Outside this range the field stays empty. The text form is stricter:
    // timeRemainingDescription() gives no time above 1439 minutes.
    if (const auto minutes = p.integer("TimeRemaining"); minutes && *minutes >= 1 && *minutes <= 65534) {
        snapshot.timeRemainingMinutes = static_cast<int>(*minutes);
    }
    // A missing voltage becomes 0, which also rules out the volts times amps estimate further
    // down.
    snapshot.voltageVolts = fromMilli(p.integer("Voltage").value_or(0));
    snapshot.amperageAmps =
        fromMilli(firstOf(p.integer("Amperage"), p.integer("InstantAmperage")).value_or(0));
    snapshot.cycleCount = p.intValue("CycleCount");
    snapshot.serialNumber = firstOf(p.string("BatterySerialNumber"), p.string("Serial"));

    if (batteryData.exists()) {
        snapshot.fullChargeCapacitymAh = batteryData.intValue("FullChargeCapacity");
        snapshot.nominalCapacitymAh = p.intValue("NominalChargeCapacity");
        snapshot.batteryPowerWatts = fromMilli(batteryData.integer("BatteryPower").value_or(0));
        // Zero stands for a missing reading as well as an empty battery, so BatteryData is asked
        // in both cases.
        if (snapshot.percentage == 0)
            snapshot.percentage = batteryData.intValue("CurrentCapacity").value_or(0);
        snapshot.designCapacitymAh =
            firstOf(batteryData.intValue("DesignCapacity"), p.intValue("DesignCapacity"));
    } else {
        snapshot.designCapacitymAh = p.intValue("DesignCapacity");
    }
    // Health needs the full-charge figure, which is set just from BatteryData. 4500 of 5000 mAh
    // gives 90; the result is not capped, so 5200 of 5000 gives 104. The test for a positive
    // design capacity prevents a division by zero.
    if (snapshot.fullChargeCapacitymAh && snapshot.designCapacitymAh && *snapshot.designCapacitymAh > 0) {
        snapshot.healthPercent = static_cast<double>(*snapshot.fullChargeCapacitymAh) /
                                 static_cast<double>(*snapshot.designCapacitymAh) * 100;
    }

    if (const RegistryProperties adapter = p.dictionary("AdapterDetails"); adapter.exists()) {
        readAdapter(adapter, snapshot, true);
    } else if (const auto raw = p.dictionaries("AppleRawAdapterDetails"); raw && !raw->empty()) {
        // Takes the first adapter in the list and leaves its name unset.
        readAdapter(raw->front(), snapshot, false);
    }
    // Noted after both adapter sources have been tried, so that the SMC's measured input fills in
    // for a missing rating but does not replace one.
    const bool adapterWattsMissing = !snapshot.adapterWatts;

    if (const RegistryProperties telemetry = p.dictionary("PowerTelemetryData"); telemetry.exists()) {
        snapshot.systemPowerWatts = fromMilli(telemetry.integer("SystemLoad"));
        snapshot.systemInputWatts = fromMilli(telemetry.integer("SystemPowerIn"));
        // Compared without negating, so that the most negative count cannot overflow.
        if (const auto milliwatts = telemetry.integer("BatteryPower");
            milliwatts && *milliwatts >= -largestTelemetrymW && *milliwatts <= largestTelemetrymW) {
            // Out of range or absent, the telemetry count leaves the BatteryData figure standing.
            snapshot.batteryPowerWatts = fromMilli(*milliwatts);
        }
    } else if (snapshot.voltageVolts > 0) {
        // Reached when there is no telemetry dictionary at all, and then replaces the BatteryData
        // figure too. The current's sign carries over: 12 V at -1.5 A gives -18 W.
        snapshot.batteryPowerWatts = snapshot.voltageVolts * snapshot.amperageAmps;
    }

    snapshot.remainingCapacitymAh =
        firstOf(p.intValue("AppleRawCurrentCapacity"), batteryData.intValue("RemainingCapacity"));
    const auto maximum = firstOf(p.integer("AppleRawMaxCapacity"), batteryData.integer("FullChargeCapacity"));
    if (snapshot.remainingCapacitymAh && maximum && *maximum > 0) {
        const double percent =
            static_cast<double>(*snapshot.remainingCapacitymAh) / static_cast<double>(*maximum) * 100;
        // Remaining charge can exceed the recorded maximum: 4100 of 4000 mAh is 102.5 percent and
        // becomes 100, while 3000 of 4000 stays 75.
        snapshot.hardwarePercentage = std::clamp(percent, 0.0, 100.0);
    }

    snapshot.lowPowerMode = ProcessInfo::isLowPowerModeEnabled();
    if (const RegistryProperties charger = p.dictionary("ChargerData"); charger.exists()) {
        snapshot.notChargingReason = charger.integer("NotChargingReason");
    }
    // Comes after the registry values because the sensors overwrite them, and after isPluggedIn is
    // set because readSensors() depends on it.
    if (smc_) readSensors(snapshot, adapterWattsMissing);
    snapshot.timestamp = clock_->now();
    return snapshot;
}

void BatteryReader::readSensors(BatterySnapshot& snapshot, bool adapterWattsMissing) const {
    SMCConnection& smc = *smc_;
    ignoringSMCErrors([&] {
        const double celsius = smc.readFloat("TB0T");
        // An implausible temperature, NaN included, leaves the field empty.
        if (celsius > -20 && celsius < 120) snapshot.temperatureCelsius = celsius;
    });
    if (adapterWattsMissing) {
        ignoringSMCErrors([&] {
            const double watts = std::round(static_cast<double>(smc.readFloat("PDTR")));
            // Checked before the cast, since converting a double that does not fit an int is
            // undefined. A reading of 59.6 is stored as 60.
            if (std::isfinite(watts) && watts >= std::numeric_limits<int>::min() &&
                watts <= std::numeric_limits<int>::max()) {
                snapshot.adapterWatts = static_cast<int>(watts);
            }
        });
    }
    ignoringSMCErrors([&] {
        if (const auto watts = powerSensor(smc.readFloat("PSTR"))) snapshot.systemPowerWatts = watts;
    });
    // On battery this key is not read for the system input, which then keeps the telemetry value,
    // if there was one.
    if (snapshot.isPluggedIn) {
        ignoringSMCErrors([&] {
            if (const auto watts = powerSensor(smc.readFloat("PDTR"))) snapshot.systemInputWatts = watts;
        });
    }
    // Current and voltage count only as a pair: if either is refused or unusable, the power found
    // earlier stays. The returns leave just this lambda.
    ignoringSMCErrors([&] {
        const auto milliamps = smc.read("B0AC").int16LittleEndian();
        if (!milliamps) return;
        const auto millivolts = smc.read("B0AV").uint16LittleEndian();
        // Accepts voltages strictly between 5 V and 30 V. With 12000 mV and -1500 mA the result is
        // -18 W, negative for discharge as in the registry's figures.
        if (!millivolts || *millivolts < 5001 || *millivolts > 29999) return;
        const double watts = fromMilli(*milliamps) * fromMilli(*millivolts);
        if (std::abs(watts) < largestPowerWatts) snapshot.batteryPowerWatts = watts;
    });
}

std::optional<BatteryReader::MacOSHealthInfo> BatteryReader::macOSHealth(double maxAge) {
    return MacOSHealthQuery::shared().get(maxAge);
}

}  // namespace halvex
