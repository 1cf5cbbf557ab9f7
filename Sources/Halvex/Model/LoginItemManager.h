#pragma once

#include "Platform/LoginItems/LoginItemService.h"

namespace halvex {

/// Registration of the application to launch at login.
class LoginItemManager {
public:
    LoginItemManager() = delete;

    /// With true registers the application unless the service already reports it
    /// enabled; with false unregisters it. Throws LoginItemError.
    static void setEnabled(LoginItemService& service, bool enabled);
};

}  // namespace halvex
