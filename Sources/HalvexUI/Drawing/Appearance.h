#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace halvex {

/// Light or dark, as a view reads it from its palette.
enum class Appearance { light, dark };

/// Dark when the palette's window colour is darker than middle grey.
Appearance appearanceOf(const QPalette& palette);
/// The appearance `widget` is drawn in.
Appearance appearanceOf(const QWidget& widget);
/// A complete palette for `appearance`, for windows and for pictures of them.
QPalette paletteFor(Appearance appearance);

/// The adaptive primary foreground: dark on light, light on dark.
QColor primaryColor(Appearance appearance);
/// The adaptive secondary foreground, for captions and hints.
QColor secondaryColor(Appearance appearance);
/// The label colour of a menu bar drawn in `appearance`.
QColor menuBarLabelColor(Appearance appearance);

}  // namespace halvex
