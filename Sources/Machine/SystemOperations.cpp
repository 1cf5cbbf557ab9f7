#include <string>

#include "Machine/ControlOperations.h"
#include "Platform/Simulated/MachineWire.h"

namespace halvex::control {

void addSystemOperations(Table& table) {
    namespace op = machinewire::op;
    table.emplace(op::registryProperties, [](Machine& m, const json& r, const MachinePeer&) {
        auto properties = m.registryProperties(field<std::string>(r, "class"));
        if (!properties) return success({{"present", false}});
        return success({{"present", true}, {"properties", std::move(*properties)}});
    });
    table.emplace(op::powerSettings, [](Machine& m, const json&, const MachinePeer&) {
        const PowerSettings settings = m.powerSettings();
        return success({{"sleepDisabled", settings.sleepDisabled}, {"lowPowerMode", settings.lowPowerMode}});
    });
    table.emplace(op::powerSet, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        const auto setting = field<std::string>(r, "setting");
        const bool value = field<bool>(r, "value");
        if (setting == "disablesleep") {
            m.setSleepDisabled(value);
        } else if (setting == "lowpowermode") {
            m.setLowPowerMode(value);
        } else {
            throw MachineError("unknown power setting \"" + setting + "\"");
        }
        return success();
    });
}

}  // namespace halvex::control
