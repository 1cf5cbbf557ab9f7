#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "Halvex/MenuBar/PopoverRoute.h"
#include "Halvex/Settings/SettingsPane.h"

namespace halvex {

/// One "halvex:" link, read into what it asks for. Bad or missing inputs already
/// carry their fall-backs: the home screen, a limit of 80, a discharge to 60, no pane.
struct UrlAction {
    enum class Kind { open, limit, topUp, discharge, calibrate, stop, settings, info, tour };

    static constexpr int defaultLimit = 80;
    static constexpr int defaultDischargeTarget = 60;
    /// Longer links are ignored whole: nothing legitimate comes close.
    static constexpr std::size_t maxLength = 2048;

    Kind kind = Kind::open;
    PopoverRoute route = PopoverRoute::home;
    /// The limit for `limit`, the target for `discharge`; unclamped (the operations clamp).
    int percent = 0;
    /// The pane for `settings`, when the path names one.
    std::optional<SettingsPane> pane;

    bool operator==(const UrlAction&) const = default;

    /// The action of `url`; none for a link that cannot be split into components, is too
    /// long, or whose host (compared exactly) names no action.
    static std::optional<UrlAction> parse(std::string_view url);
};

}  // namespace halvex
