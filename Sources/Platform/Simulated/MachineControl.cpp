/*
 * Sends each JSON request as one line and waits for one line in reply, so requests on a connection
 * take turns.
 */
#include "Platform/Simulated/MachineControl.h"

#include "Platform/Simulated/MachineWire.h"

namespace halvex {

std::unique_ptr<MachineControl> MachineControl::open() {
    auto client = MachineClient::open(machinewire::controlService);
    if (!client) return nullptr;
    return std::make_unique<MachineControl>(std::move(client));
}

std::optional<nlohmann::json> MachineControl::request(const nlohmann::json& message) {
    // Without `replace`, a string that is not valid UTF-8 would make `dump` throw.
    const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!client_->send(line.data(), line.size())) return std::nullopt;
    std::string reply;
    if (client_->readLine(reply, machinewire::maxControlLine) != SocketReader::Result::ok)
        return std::nullopt;
    // Parsing without exceptions yields a discarded value for bad JSON, which is no object either.
    auto parsed = nlohmann::json::parse(reply, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace halvex
