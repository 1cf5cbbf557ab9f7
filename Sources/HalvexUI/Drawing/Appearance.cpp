#include "HalvexUI/Drawing/Appearance.h"

#include <QWidget>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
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
    // A placeholder is read, unlike a disabled control's text: it takes the secondary colour.
    palette.setColor(QPalette::PlaceholderText, secondaryColor(appearance));
    palette.setColor(QPalette::BrightText, dark ? grey(0.0) : grey(1.0));
    // Selections, checked boxes and filled slider tracks are in the accent.
    // Selections carry white text: the accent as deep as white needs to read on it.
    palette.setColor(QPalette::Highlight, fillUnderWhite(Palette::blue()));
    palette.setColor(QPalette::HighlightedText, grey(1.0));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

QColor primaryColor(Appearance appearance) {
    return appearance == Appearance::dark ? grey(1.0, 0.85) : grey(0.0, 0.85);
}

QColor secondaryColor(Appearance appearance) {
    // As strong as it must be to read at 4.5:1 on the deepest surface text stands on (a card
    // or banner over the window, a pressed row), and no stronger, to stay apart from the
    // primary colour.
    return appearance == Appearance::dark ? grey(1.0, 0.65) : grey(0.0, 0.6);
}

QColor menuBarLabelColor(Appearance appearance) {
    return appearance == Appearance::dark ? grey(1.0, 0.85) : grey(0.0, 0.85);
}

}  // namespace halvex
