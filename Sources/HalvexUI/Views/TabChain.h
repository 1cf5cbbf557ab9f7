#pragma once

#include <vector>

class QWidget;

namespace halvex {

/// Tab and Backtab move through a view's controls in the order they are seen: top to
/// bottom, and on one row from the leading edge to the trailing one. The order is read
/// from where the controls stand each time a key moves the focus, so a row that opens,
/// a section that swaps or a control that hides takes its place without any list to keep.
namespace TabChain {

/// Makes the controls below `view` follow their layout (the keys are watched by
/// KeyboardFocus::install).
void followLayout(QWidget& view);

/// Puts the controls of `disclosed`, a panel that `opener` opens, right after `opener` in the
/// order, wherever the panel stands: what a button opens is reached from it, before the
/// controls beside the button. Both must live as long as each other.
void followOpener(QWidget& disclosed, QWidget& opener);

/// The view whose controls follow their layout that holds `widget` (for a window without
/// a focused control, the one it holds), or null.
QWidget* scopeOf(QWidget* widget);

/// The Tab stops below `view` in the order they are seen: shown, enabled controls that
/// take the focus by Tab, of `view`'s own window, each once (a control that hands its
/// focus to another is not a stop of its own); a disclosed panel's after its opener.
std::vector<QWidget*> stops(QWidget& view);

/// Moves the focus from `from` (a stop, a container or null) to the next stop of `view`,
/// or the previous one, round from the last to the first; false when there is none.
bool move(QWidget& view, QWidget* from, bool forward);

}  // namespace TabChain
}  // namespace halvex
