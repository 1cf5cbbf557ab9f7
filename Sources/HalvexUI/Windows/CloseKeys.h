#pragma once

#include <functional>

class QWidget;

namespace halvex {

/// Ctrl+W closes `window`, and so does Escape unless `escape` is given, which then
/// answers Escape instead. Both work wherever the focus is inside the window, and
/// neither while a popup of the window (a drop-down list, a menu) has the keys: Escape
/// closes the popup alone.
void addCloseKeys(QWidget& window, std::function<void()> escape = {});

}  // namespace halvex
