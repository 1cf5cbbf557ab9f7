#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Drawing/SystemSymbol.h"

namespace halvex {

/// The system symbols the interface uses, looked up by their names and drawn
/// as vector outlines of our own. A name that is not in the catalogue is
/// unavailable, and callers draw without it.
class SymbolCatalogue {
public:
    /// The symbol `name` at `pointSize` (the size of the text it stands beside)
    /// and `weight`; none when the catalogue has no such symbol.
    static std::optional<SystemSymbol> symbol(std::string_view name, double pointSize,
                                              FontWeight weight = FontWeight::regular);
    static bool contains(std::string_view name);
    /// Every name the catalogue can draw.
    static std::vector<std::string_view> names();
};

}  // namespace halvex
