/*
 * Forwards each call to MCLClient and keeps no state; what the client throws passes through to the
 * caller.
 */
#include "HalvexCore/Hardware/SystemNativeLimitControl.h"

#include "HalvexCore/MCL/MCLClient.h"

namespace halvex {

MCLStatus SystemNativeLimitControl::status() {
    return MCLClient::status();
}

void SystemNativeLimitControl::setLimit(int percent) {
    MCLClient::setLimit(percent);
}

void SystemNativeLimitControl::disable() {
    MCLClient::disable();
}

}  // namespace halvex
