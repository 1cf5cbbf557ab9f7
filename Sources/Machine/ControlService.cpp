/*
 * Turns one JSON request into one reply by looking up its "op" text in a table of handlers
 * gathered from four groups. Malformed requests, unknown names and a handler's MachineError all
 * come back as failure replies.
 */
#include "Machine/ControlService.h"

#include <string>

#include "Machine/ControlOperations.h"

namespace halvex {
namespace {

// Built on first use and only read afterwards, so later requests share it without a lock.
const control::Table& operations() {
    static const control::Table table = [] {
        control::Table all;
        control::addHardwareOperations(all);
        control::addNativeLimitOperations(all);
        control::addSystemOperations(all);
        control::addLaunchOperations(all);
        return all;
    }();
    return table;
}

}  // namespace

nlohmann::json ControlService::invalidRequest() {
    return control::failure("invalid request");
}

nlohmann::json ControlService::handle(const nlohmann::json& request, const MachinePeer& peer) {
    if (!request.is_object()) return invalidRequest();
    const auto name = request.find("op");
    if (name == request.end() || !name->is_string()) return invalidRequest();
    const auto& table = operations();
    const auto handler = table.find(name->get_ref<const std::string&>());
    if (handler == table.end()) {
        return control::failure("unknown operation \"" + name->get<std::string>() + "\"");
    }
    // Handlers throw MachineError for a bad field or a peer that is not root. Only that type
    // becomes a reply here; other exceptions pass on to the caller.
    try {
        return handler->second(machine_, request, peer);
    } catch (const MachineError& error) {
        return control::failure(error.what());
    }
}

}  // namespace halvex
