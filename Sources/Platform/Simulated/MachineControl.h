#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "Platform/Simulated/MachineClient.h"

namespace halvex {

/// A connection to the simulated laptop's control service (JSON requests and replies).
class MachineControl {
public:
    /// Null when the laptop is not running.
    static std::unique_ptr<MachineControl> open();

    /// Sends one request and returns the reply object; absent when the connection broke
    /// or the reply was not a JSON object.
    std::optional<nlohmann::json> request(const nlohmann::json& message);

    /// Lets the next replies take as long as they need (a request that waits for a person).
    void waitWithoutTimeout() { client_->waitWithoutTimeout(); }

    explicit MachineControl(std::unique_ptr<MachineClient> client) : client_(std::move(client)) {}

private:
    std::unique_ptr<MachineClient> client_;
};

}  // namespace halvex
