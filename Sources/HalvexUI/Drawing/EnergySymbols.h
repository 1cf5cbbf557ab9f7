#pragma once

#include <span>

#include "HalvexUI/Drawing/DashboardSymbols.h"

namespace halvex {

/// The energy screen's own symbols: its toolbar, rows and actions.
std::span<const SymbolOutline> energySymbols();

}  // namespace halvex
