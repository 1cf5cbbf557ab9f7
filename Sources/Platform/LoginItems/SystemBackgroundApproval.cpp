/*
 * Asks the simulated laptop for a job's status, opening a link for each call, and turns the name
 * in the reply back into a status.
 */
#include "Platform/LoginItems/SystemBackgroundApproval.h"

#include "Platform/Simulated/MachineControl.h"
#include "Platform/Simulated/MachineWire.h"

namespace halvex {

LoginItemStatus SystemBackgroundApproval::statusForLegacyPlist(const std::string& plistPath) const {
    auto link = MachineControl::open();
    if (!link) return LoginItemStatus::notFound;
    const auto reply = link->request({{"op", machinewire::op::approvalStatus}, {"plist", plistPath}});
    if (!reply || !reply->value("ok", false)) return LoginItemStatus::notFound;
    const std::string name = reply->value("status", std::string());
    // The reply must spell a status exactly as loginItemStatusName does: "enabled" matches the
    // second candidate, while "Enabled" or an absent status ends as notFound.
    for (const auto status : {LoginItemStatus::notRegistered, LoginItemStatus::enabled,
                              LoginItemStatus::requiresApproval, LoginItemStatus::notFound}) {
        if (loginItemStatusName(status) == name) return status;
    }
    return LoginItemStatus::notFound;
}

void SystemBackgroundApproval::openLoginItemsSettings() {
    if (auto link = MachineControl::open()) link->request({{"op", machinewire::op::openLoginItems}});
}

}  // namespace halvex
