#pragma once

#include <QColor>

#include "HalvexUI/Drawing/Appearance.h"

namespace halvex {

/// The least contrast at which a label's text reads against what it stands on.
constexpr double minimumTextContrast = 4.5;

/// `top` drawn over the opaque `bottom`, as a painter blends them in sRGB.
QColor over(const QColor& top, const QColor& bottom);

/// The colour of a label drawn in `tint` on a pill filled with the tint at `fillOpacity`
/// (0 for no fill), in `appearance`: the tint itself where it reads at minimumTextContrast
/// on that pill wherever the pill stands (on the window, a card or a tinted banner), else
/// the tint as it shows on the pill, taken towards black on a light appearance, towards
/// white on a dark one, just far enough. Its hue stays, so the label keeps its pill's colour.
QColor readableTint(const QColor& tint, double fillOpacity, Appearance appearance);

/// The fill of a prominent control drawn in `tint` with white text: the opaque tint where
/// white reads on it at minimumTextContrast, else the tint taken towards black just far
/// enough, in every appearance. Its hue stays.
QColor fillUnderWhite(const QColor& tint);

}  // namespace halvex
