#pragma once

#include <QColor>

namespace halvex {

/// A colour from sRGB components in 0…1, the space every colour of the
/// interface is given in.
QColor srgb(double red, double green, double blue, double alpha = 1.0);
/// A neutral grey: `white` 0 is black, 1 is white.
QColor grey(double white, double alpha = 1.0);
/// The same colour with its alpha replaced.
QColor withAlpha(const QColor& color, double alpha);
/// The same colour with its alpha multiplied by `factor` (a colour "at n").
QColor scaledAlpha(const QColor& color, double factor);
/// The relative luminance of an opaque sRGB colour, 0 for black to 1 for white.
double relativeLuminance(const QColor& color);
/// How far apart two opaque colours read, from 1 (the same) to 21 (black on
/// white): (lighter + 0.05) / (darker + 0.05) of their relative luminances.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace halvex
