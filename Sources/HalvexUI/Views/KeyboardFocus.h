#pragma once

class QStyleOption;
class QWidget;

namespace halvex {

/// How the focus moved decides whether a control draws it: a control shows the focus
/// ring while it has the focus and the focus last moved in its window by the keyboard
/// (Tab, Backtab or a shortcut); a mouse press in the window hides the ring, whether or
/// not the press moved the focus, until the keyboard moves the focus again. And in the
/// views whose Tab follows their layout (TabChain), the arrow keys belong to the focused
/// control: on a button, which has no use for them, they do nothing, where Qt would move
/// the focus to a neighbour (whose own arrow keys would then change it). Other windows'
/// buttons (an alert's) keep Qt's arrow keys.
namespace KeyboardFocus {

/// Installs, once, the application's watch over focus moves, mouse presses, Tab and arrow keys.
void install();

/// Whether `control` draws the focus ring now.
bool shown(const QWidget& control);
/// The same for a control drawn from a style option (the style's and the item views').
bool shown(const QStyleOption& option);

}  // namespace KeyboardFocus
}  // namespace halvex
