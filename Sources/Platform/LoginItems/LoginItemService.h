#pragma once

#include "Platform/LoginItems/LoginItemStatus.h"

namespace halvex {

/// The application's own launch-at-login registration.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual LoginItemStatus status() const = 0;
    /// Throws LoginItemError.
    virtual void registerItem() = 0;
    /// Throws LoginItemError.
    virtual void unregisterItem() = 0;
};

}  // namespace halvex
