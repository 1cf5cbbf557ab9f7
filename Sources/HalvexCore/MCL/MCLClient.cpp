#include "HalvexCore/MCL/MCLClient.h"

#include <cstring>
#include <string>

#include "MCLBridge/MCLBridge.h"

namespace halvex {
namespace {

/// Runs a bridge change with a fresh zeroed error buffer and throws its text on failure.
template <typename Change>
void perform(Change&& change) {
    char buffer[HX_MCL_ErrorTextSize] = {};
    if (change(buffer, sizeof buffer) != 0) {
        buffer[sizeof buffer - 1] = '\0';  // the bridge terminates it; this keeps that a certainty
        throw MCLError(std::string(buffer));
    }
}

}  // namespace

MCLStatus MCLClient::status() {
    HX_MCL_StatusRecord record{};
    (void)HX_MCL_ReadStatus(&record);
    record.errorText[sizeof record.errorText - 1] = '\0';
    MCLStatus status;
    status.supported = record.supported != 0;
    status.enabled = record.enabled != 0;
    if (record.limit >= 0) status.appliedLimit = record.limit;
    if (record.errorText[0] != '\0') status.error = std::string(record.errorText);
    return status;
}

void MCLClient::setLimit(int percent) {
    perform([percent](char* buffer, std::size_t size) { return HX_MCL_SetLimit(percent, buffer, size); });
}

void MCLClient::enable() {
    perform([](char* buffer, std::size_t size) { return HX_MCL_Enable(buffer, size); });
}

void MCLClient::disable() {
    perform([](char* buffer, std::size_t size) { return HX_MCL_Disable(buffer, size); });
}

}  // namespace halvex
