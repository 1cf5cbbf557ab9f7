/*
 * Fills the control table with handlers for the laptop's physical state, sleep, model, registry
 * matching and power assertions. A handler reads what it needs from the request, calls the machine
 * and wraps the result in a success reply. A bad field or a missing root right is thrown as
 * MachineError, which the control service turns into a failure reply. The handlers capture
 * nothing, so all state lives in the machine they are given.
 */
#include <optional>
#include <string>

#include "Machine/ControlOperations.h"
#include "Platform/Simulated/MachineWire.h"

namespace halvex::control {

// Entries go in with emplace, which leaves a handler already stored under the same name in place.
void addHardwareOperations(Table& table) {
    namespace op = machinewire::op;
    // Physical acts (the adapter, the charge level, the temperature) are open to anyone, as
    // at a real laptop; what changes how the system itself behaves is root's.
    table.emplace(op::status, [](Machine& m, const json&, const MachinePeer&) {
        return success({{"status", m.status()}});
    });
    table.emplace(op::plug, [](Machine& m, const json& r, const MachinePeer&) {
        // Leaving "watts" out is allowed, but a wrong value is not treated as left out: 60.5 or
        // null is refused, since the field must be an integer that fits int.
        m.plug(r.contains("watts") ? std::optional<int>(field<int>(r, "watts")) : std::nullopt);
        return success();
    });
    table.emplace(op::unplug, [](Machine& m, const json&, const MachinePeer&) {
        m.unplug();
        return success();
    });
    table.emplace(op::sleep, [](Machine& m, const json&, const MachinePeer& peer) {
        requireRoot(peer);
        m.systemSleep().sleep();
        return success();
    });
    table.emplace(op::wake, [](Machine& m, const json&, const MachinePeer& peer) {
        requireRoot(peer);
        m.systemSleep().wake();
        return success();
    });
    table.emplace(op::charge, [](Machine& m, const json& r, const MachinePeer&) {
        // Whole and fractional numbers both pass, so 80 and 80.5 are accepted, while the text "80"
        // is refused.
        m.setCharge(field<double>(r, "percent"));
        return success();
    });
    table.emplace(op::temperature, [](Machine& m, const json& r, const MachinePeer&) {
        m.setTemperature(field<double>(r, "celsius"));
        return success();
    });
    table.emplace(op::speed, [](Machine& m, const json& r, const MachinePeer& peer) {
        // Checked before the field is read, so a peer other than root gets the root refusal even
        // when "factor" is missing as well.
        requireRoot(peer);
        m.setSpeed(field<double>(r, "factor"));
        return success();
    });
    table.emplace(op::model, [](Machine& m, const json& r, const MachinePeer& peer) {
        requireRoot(peer);
        m.setModel(field<std::string>(r, "name"));
        return success();
    });
    table.emplace(op::matchService, [](Machine& m, const json& r, const MachinePeer&) {
        return success({{"present", m.hasService(field<std::string>(r, "class"))}});
    });
    table.emplace(op::createAssertion, [](Machine& m, const json& r, const MachinePeer& peer) {
        std::uint32_t id = 0;
        const auto code = m.createAssertion(field<std::string>(r, "type"), field<std::uint32_t>(r, "level"),
                                            field<std::string>(r, "name"), peer, id);
        // The reply is ok even when the assertion was refused: "ok" says the request was carried
        // out, and "code" holds the IOKit result.
        json reply = success({{"code", code}});
        // Sent only on success, since the starting 0 would otherwise look like an id that can be
        // released.
        if (code == iokit::kIOReturnSuccess) reply["id"] = id;
        return reply;
    });
    table.emplace(op::releaseAssertion, [](Machine& m, const json& r, const MachinePeer& peer) {
        // The id must fit 32 unsigned bits, so -1 and 4294967296 are refused before the machine is
        // asked.
        return success({{"code", m.releaseAssertion(field<std::uint32_t>(r, "id"), peer)}});
    });
}

}  // namespace halvex::control
