#pragma once

#include <functional>

class QWidget;

namespace halvex {

/// Ctrl+W closes `window`, and so does Escape unless `escape` is given, which then
/// answers Escape instead. Both work wherever the focus is inside the window.
void addCloseKeys(QWidget& window, std::function<void()> escape = {});

}  // namespace halvex
