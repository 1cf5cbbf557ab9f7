#pragma once

#include <functional>
#include <memory>

#include "Platform/Clock.h"

namespace halvex {

/// What the tour's illustrations animate from: seconds since the reference date.
using ArtClock = std::function<double()>;

/// The time of `clock` for the illustrations.
inline ArtClock artClock(std::shared_ptr<Clock> clock) {
    return [clock = std::move(clock)] { return clock->now().secondsSinceReference; };
}

/// Redraws of the tour's moving pictures are at least this far apart: a coarse timer
/// may fire 5 % early, and 36 ms less 5 % still keeps them under 30 a second.
inline constexpr int artFrameIntervalMs = 36;
static_assert(artFrameIntervalMs * 0.95 >= 1000.0 / 30);

}  // namespace halvex
