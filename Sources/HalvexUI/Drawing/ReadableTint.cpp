#include "HalvexUI/Drawing/ReadableTint.h"

#include <QPalette>

#include "HalvexUI/Drawing/Srgb.h"

namespace halvex {
namespace {

/// The opaque `color` taken towards `target` by `amount` (0 none, 1 all the way).
QColor toward(const QColor& color, const QColor& target, double amount) {
    const QColor from = color.toRgb();
    const auto mix = [amount](double a, double b) { return a + (b - a) * amount; };
    return srgb(mix(from.redF(), target.redF()), mix(from.greenF(), target.greenF()),
                mix(from.blueF(), target.blueF()));
}

/// The surface a pill stands on that its label reads worst against: the window under a faint
/// layer of the primary colour, as deep as a card's and a tinted banner's (a banner's tint
/// darkens a light window less than this, and lightens a dark one less).
QColor worstGround(Appearance appearance) {
    const QColor window = paletteFor(appearance).color(QPalette::Window);
    return over(scaledAlpha(primaryColor(appearance), 0.1), window);
}

/// The contrast sought: a hair above the least, so that the colour still reaches it once it
/// is rounded to the 8 bits of a pixel.
constexpr double soughtContrast = minimumTextContrast + 0.05;

/// `color` taken towards `target` just far enough that `reads` holds of it: the contrast
/// grows as a colour moves towards black (or white), so the interval to the least move that
/// reads is halved, and the end that reads is kept.
template <typename Reads>
QColor movedUntil(const QColor& color, const QColor& target, const Reads& reads) {
    double low = 0, high = 1;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        (reads(toward(color, target, middle)) ? high : low) = middle;
    }
    return toward(color, target, high);
}

}  // namespace

QColor over(const QColor& top, const QColor& bottom) {
    const QColor a = top.toRgb(), b = bottom.toRgb();
    const double alpha = a.alphaF();
    const auto mix = [alpha](double front, double back) { return front * alpha + back * (1 - alpha); };
    return srgb(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
}

QColor readableTint(const QColor& tint, double fillOpacity, Appearance appearance) {
    const QColor pill = over(scaledAlpha(tint, fillOpacity), worstGround(appearance));
    const QColor target = appearance == Appearance::light ? QColor(Qt::black) : QColor(Qt::white);
    const auto reads = [&](const QColor& ink) {
        return contrastRatio(over(ink, pill), pill) >= soughtContrast;
    };
    if (reads(tint)) return tint;
    // Moved as it shows on the pill: a see-through tint (the secondary colour) becomes solid.
    return movedUntil(over(tint, pill), target, reads);
}

QColor fillUnderWhite(const QColor& tint) {
    const QColor white(Qt::white);
    const auto reads = [&white](const QColor& fill) { return contrastRatio(white, fill) >= soughtContrast; };
    const QColor solid = tint.toRgb();
    if (reads(solid)) return solid;
    return movedUntil(solid, QColor(Qt::black), reads);
}

}  // namespace halvex
