#pragma once

class QWidget;

namespace halvex {

/// Lists `window`, a popup window, among the application's windows for assistive tools
/// while it is shown, with all that it holds, and presents it as a window of its own. Qt
/// leaves popup windows out of the application's tree, so that a reader hears only what
/// takes the focus in them; a popup that is a screen of its own (the dashboard) is read
/// whole this way. Call when it is made, before it is first read; the first call registers
/// the application's element (see registerApplicationAccessibility).
void readPopupAsWindow(QWidget& window);

/// Tells assistive tools that `window`, a popup named above, became the window the keys go
/// to (as it shows) or no longer is (as it hides). The window system tells them of other
/// windows; a popup only grabs the keys, and a reader that hears nothing of it keeps the
/// window it knew, or none, and reads nothing of the popup's controls.
void announcePopupActivation(QWidget& window);

/// Registers, once, the application's element that lists those popups, and the open menus. Qt keeps the
/// first element it made for the application: call this before the tree is first read,
/// before the event loop runs.
void registerApplicationAccessibility();

}  // namespace halvex
