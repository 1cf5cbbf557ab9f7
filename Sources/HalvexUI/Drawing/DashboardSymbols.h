#pragma once

#include <QPainterPath>
#include <span>
#include <string_view>

#include "HalvexUI/Drawing/OutlineShapes.h"
#include "HalvexUI/Drawing/SystemFont.h"

namespace halvex {

/// One drawn symbol: its name, its height as a share of the point size, and its
/// outline designed about 100 units high.
struct SymbolOutline {
    std::string_view name;
    double heightShare;
    QPainterPath (*outline)(FontWeight);
};

/// The dashboard's own symbols: its menu, banners and navigation list.
std::span<const SymbolOutline> dashboardSymbols();

}  // namespace halvex
