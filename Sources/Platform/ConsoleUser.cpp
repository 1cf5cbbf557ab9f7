/*
 * Asks the shared machine control for the console user and accepts the reply only if both ids are
 * present and valid, so a caller never gets a user without a group.
 */
#include "Platform/ConsoleUser.h"

#include <limits>

#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex {
namespace {

template <typename Id>
std::optional<Id> idField(const nlohmann::json& reply, const char* name) {
    const auto found = reply.find(name);
    if (found == reply.end() || !found->is_number_unsigned()) return std::nullopt;
    const auto value = found->get<std::uint64_t>();
    // Checked before the cast, which would wrap: with a 32-bit id, 4294967296 would turn into user
    // 0.
    if (value > std::numeric_limits<Id>::max()) return std::nullopt;
    return static_cast<Id>(value);
}

}  // namespace

std::optional<ConsoleUserIds> copyConsoleUser() {
    const auto reply = SharedMachineControl::requestOk({{"op", machinewire::op::consoleUser}});
    if (!reply) return std::nullopt;
    const auto uid = idField<uid_t>(*reply, "uid");
    const auto gid = idField<gid_t>(*reply, "gid");
    if (!uid || !gid) return std::nullopt;
    return ConsoleUserIds{*uid, *gid};
}

}  // namespace halvex
