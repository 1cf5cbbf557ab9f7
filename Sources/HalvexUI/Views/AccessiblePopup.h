#pragma once

class QWidget;

namespace halvex {

/// Lists `window`, a popup window, among the application's windows for assistive tools
/// while it is shown, with all that it holds. Qt leaves popup windows out of the
/// application's tree, so that a reader hears only what takes the focus in them; a popup
/// that is a screen of its own (the dashboard) is read whole this way. The first call
/// registers the application's element (see registerApplicationAccessibility).
void readPopupAsWindow(QWidget& window);

/// Registers, once, the application's element that lists those popups. Qt keeps the
/// first element it made for the application: call this before the tree is first read,
/// before the event loop runs.
void registerApplicationAccessibility();

}  // namespace halvex
