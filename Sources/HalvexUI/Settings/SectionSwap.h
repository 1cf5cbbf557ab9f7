#pragma once

class QBoxLayout;
class QWidget;

namespace halvex {

/// Puts the rebuilt `section` where `old` stands in `column` and lets `old` go once
/// control returns (its rows may hold the click or key that led here). When the
/// keyboard focus was inside `old`, it goes to `focus` in the new section (when given),
/// not on to whatever follows in the window, which may be a destructive button.
void swapSection(QBoxLayout& column, QWidget& old, QWidget& section, QWidget* focus = nullptr);

}  // namespace halvex
