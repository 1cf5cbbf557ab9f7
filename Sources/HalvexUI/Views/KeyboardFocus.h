#pragma once

class QStyleOption;
class QWidget;

namespace halvex {

/// How the focus moved decides whether a control draws it: a control shows the focus
/// ring while it has the focus and the focus last moved in its window by the keyboard
/// (Tab, Backtab or a shortcut); a click that moves the focus hides the ring until the
/// keyboard moves it again. And in the views whose Tab follows their layout (TabChain),
/// the arrow keys belong to the focused control: on a button, which has no use for them,
/// they do nothing, where Qt would move the focus to a neighbour (whose own arrow keys
/// would then change it). Other windows' buttons (an alert's) keep Qt's arrow keys.
namespace KeyboardFocus {

/// Installs, once, the application's watch over focus moves and arrow keys.
void install();

/// Whether `control` draws the focus ring now.
bool shown(const QWidget& control);
/// The same for a control drawn from a style option (the style's and the item views').
bool shown(const QStyleOption& option);

}  // namespace KeyboardFocus
}  // namespace halvex
