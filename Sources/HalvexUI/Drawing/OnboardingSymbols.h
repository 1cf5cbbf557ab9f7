#pragma once

#include <span>

#include "HalvexUI/Drawing/DashboardSymbols.h"

namespace halvex {

/// The first-run window's own symbols: the tour's rows and mock menu bar, and the
/// checklist's badges and checks.
std::span<const SymbolOutline> onboardingSymbols();

}  // namespace halvex
