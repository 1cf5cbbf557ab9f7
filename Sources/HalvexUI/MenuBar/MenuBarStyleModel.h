#pragma once

#include <functional>
#include <vector>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "HalvexUI/Binding/Subscription.h"

namespace halvex {

/// What the style picker reads and writes of the application model.
struct MenuBarStyleModel {
    /// The stored style (`settings.menuBar`).
    std::function<MenuBarConfig()> storedConfig;
    /// The live reading of a style (`menuBarReading(for:)`).
    std::function<MenuBarReading(const MenuBarConfig&)> reading;
    /// Stores a chosen style in the settings and saves them.
    std::function<void(const MenuBarConfig&)> choose;
    /// The model's changes that the picker follows.
    std::vector<Subscribe> changes;
};

}  // namespace halvex
