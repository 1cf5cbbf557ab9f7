#pragma once

#include <nlohmann/json.hpp>

#include "Machine/Machine.h"

namespace halvex {

/// The laptop's control service: one JSON request in, one JSON reply out.
class ControlService {
public:
    explicit ControlService(Machine& machine) : machine_(machine) {}

    /// Answers `request` from `peer`: {"ok": true, ...} or {"ok": false, "error": text}.
    nlohmann::json handle(const nlohmann::json& request, const MachinePeer& peer);

    /// The reply to a line that is not a JSON object.
    static nlohmann::json invalidRequest();

private:
    Machine& machine_;
};

}  // namespace halvex
