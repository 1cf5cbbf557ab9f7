#pragma once

#include <string>
#include <vector>

#include "Halvex/MenuBar/MenuBarConfig.h"

namespace halvex {

/// One named status-item style the user can pick.
struct MenuBarPreset {
    /// Stable key.
    std::string id;
    /// Shown under the preview.
    std::string name;
    MenuBarConfig config;

    /// The built-in styles, in the order the picker shows them.
    static const std::vector<MenuBarPreset>& all();
    /// The preset whose config equals `config` in all six fields; none when no preset does.
    static const MenuBarPreset* matching(const MenuBarConfig& config);
};

}  // namespace halvex
