/*
 * Maps routes to their words and back through one table, so both directions agree for each route
 * listed there.
 */
#include "Halvex/MenuBar/PopoverRoute.h"

#include <array>
#include <utility>

namespace halvex {
namespace {

constexpr std::array<std::pair<PopoverRoute, std::string_view>, 5> kRoutes{{
    {PopoverRoute::home, "home"},
    {PopoverRoute::limit, "limit"},
    {PopoverRoute::actions, "actions"},
    {PopoverRoute::analytics, "analytics"},
    {PopoverRoute::energy, "energy"},
}};

}  // namespace

std::string_view rawValue(PopoverRoute route) {
    for (const auto& [candidate, text] : kRoutes) {
        if (candidate == route) return text;
    }
    // Reached only for a route that kRoutes does not list.
    return "home";
}

std::optional<PopoverRoute> popoverRoute(std::string_view text) {
    for (const auto& [route, raw] : kRoutes) {
        if (raw == text) return route;
    }
    return std::nullopt;
}

}  // namespace halvex
