#pragma once

#include <optional>

#include "Halvex/MenuBar/PopoverRoute.h"

namespace halvex {

/// What the status item offers to the rest of the application: the dashboard's
/// screens, the settings window and the first-run window.
class WindowActions {
public:
    virtual ~WindowActions() = default;
    /// Opens the dashboard if it is closed, then shows `route`.
    virtual void show(PopoverRoute route) = 0;
    /// Shows the settings window, making it the first time.
    virtual void openSettings() = 0;
    /// Shows the first-run window; without a preference, on the tour unless it was seen.
    virtual void openSetup(std::optional<bool> startWithTour) = 0;
    /// Closes and forgets the first-run window, then opens a new one on the tour.
    virtual void restartTour() = 0;
};

}  // namespace halvex
