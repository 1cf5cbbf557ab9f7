/*
 * Turns launch at login on or off; only switching on asks the service's status first.
 */
#include "Halvex/Model/LoginItemManager.h"

namespace halvex {

void LoginItemManager::setEnabled(LoginItemService& service, bool enabled) {
    if (!enabled) {
        service.unregisterItem();
        return;
    }
    if (service.status() == LoginItemStatus::enabled) return;
    service.registerItem();
}

}  // namespace halvex
