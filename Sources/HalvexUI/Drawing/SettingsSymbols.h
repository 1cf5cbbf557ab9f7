#pragma once

#include <span>

#include "HalvexUI/Drawing/DashboardSymbols.h"

namespace halvex {

/// The settings window's own symbols: its sidebar, pane headers and rows.
std::span<const SymbolOutline> settingsSymbols();

}  // namespace halvex
