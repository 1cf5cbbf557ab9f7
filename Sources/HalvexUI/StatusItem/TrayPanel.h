#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <optional>

namespace halvex {

/// The colour of the tray's panel behind the status item, so that the readout
/// is drawn to stand out from it.
class TrayPanel {
public:
    /// The most common colour of the strips of `grab` left and right of `icon`
    /// (both in the grab's pixels), over the icon's rows: the panel next to the
    /// icon, not the icon itself. Nothing when there are no such pixels.
    static std::optional<QColor> colorBeside(const QImage& grab, const QRect& icon);
    /// Reads the screen around `icon` (global coordinates) where the window system
    /// lets a program read it (X11); nothing elsewhere.
    static std::optional<QColor> sample(const QRect& icon);
};

}  // namespace halvex
