#pragma once

namespace halvex {

/// The application's in-process notification names (posted on its NotificationCenter).
/// Opens a dashboard screen; the object is a PopoverRoute.
inline constexpr const char* kPopoverRouteNotification = "com.halvex.popoverRoute";
/// Selects a settings pane; the object is a SettingsPane.
inline constexpr const char* kSelectSettingsPaneNotification = "com.halvex.selectSettingsPane";
/// Reopens the first-run window on the tour; no object.
inline constexpr const char* kShowTourNotification = "com.halvex.showTour";

}  // namespace halvex
