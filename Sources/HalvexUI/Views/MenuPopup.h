#pragma once

#include <QPoint>

class QMenu;
class QWidget;

namespace halvex {

/// Pops `menu` up at `at` (global) for `opener`, the button that opens it, as a desktop
/// menu opens: named for its button, and, opened from the keys, told by that name and on
/// its chosen entry, or else its first that can be chosen, where a reader hears it and the
/// arrows go on.
void popUpMenu(QMenu& menu, QWidget& opener, QPoint at);

}  // namespace halvex
