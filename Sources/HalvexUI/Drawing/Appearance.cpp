#include "HalvexUI/Drawing/Appearance.h"

#include <QWidget>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"

namespace halvex {

Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

Appearance appearanceOf(const QWidget& widget) {
    return appearanceOf(widget.palette());
}

QPalette paletteFor(Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    const QColor window = dark ? grey(0.2) : grey(0.93);
    const QColor base = dark ? grey(0.12) : grey(1.0);
    const QColor text = dark ? grey(1.0, 0.85) : grey(0.0, 0.85);
    const QColor muted = dark ? grey(1.0, 0.55) : grey(0.0, 0.5);
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, dark ? grey(0.19) : grey(0.96));
    palette.setColor(QPalette::Button, dark ? grey(0.24) : grey(0.98));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, text);
        palette.setColor(QPalette::Inactive, role, text);
        palette.setColor(QPalette::Disabled, role, muted);
    }
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::BrightText, dark ? grey(0.0) : grey(1.0));
    // Selections, checked boxes and filled slider tracks are in the accent.
    palette.setColor(QPalette::Highlight, Palette::blue());
    palette.setColor(QPalette::HighlightedText, grey(1.0));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

QColor primaryColor(Appearance appearance) {
    return appearance == Appearance::dark ? grey(1.0, 0.85) : grey(0.0, 0.85);
}

QColor secondaryColor(Appearance appearance) {
    return appearance == Appearance::dark ? grey(1.0, 0.55) : grey(0.0, 0.5);
}

QColor menuBarLabelColor(Appearance appearance) {
    return appearance == Appearance::dark ? grey(1.0, 0.85) : grey(0.0, 0.85);
}

}  // namespace halvex
