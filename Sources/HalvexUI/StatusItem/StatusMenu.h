#pragma once

#include <functional>
#include <vector>

#include "Halvex/MenuBar/StatusMenuModel.h"

class QMenu;

namespace halvex {

/// Draws the status item's menu rows as a menu; choosing a row calls `perform` with
/// its command and tag. The caller owns the menu.
QMenu* buildStatusMenu(const std::vector<StatusMenuRow>& rows,
                       std::function<void(StatusMenuCommand command, int tag)> perform);

}  // namespace halvex
