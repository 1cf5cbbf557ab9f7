#pragma once

#include <QColor>

#include "HalvexUI/Drawing/Appearance.h"

class QWidget;

namespace halvex {

/// A colour as a view is given it: a fixed colour, or the primary or secondary foreground,
/// at an opacity, of whatever appearance the view is drawn in. A view keeps it as given and
/// resolves it each time it paints, so that a switch between light and dark while the
/// application runs reaches colours that were set before it.
class AdaptiveColor {
public:
    /// No colour (an invalid one).
    AdaptiveColor() = default;
    /// A colour that is the same in every appearance (implicit: a fixed colour is one of them).
    AdaptiveColor(const QColor& fixed) : fixed_(fixed) {}
    AdaptiveColor(Qt::GlobalColor fixed) : fixed_(fixed) {}

    /// The adaptive primary foreground at `opacity`.
    static AdaptiveColor primary(double opacity = 1.0) { return AdaptiveColor(Role::primary, opacity); }
    /// The adaptive secondary foreground at `opacity`.
    static AdaptiveColor secondary(double opacity = 1.0) { return AdaptiveColor(Role::secondary, opacity); }

    /// The colour drawn in `appearance`.
    QColor in(Appearance appearance) const;
    /// The colour drawn in the appearance `widget` is drawn in now.
    QColor in(const QWidget& widget) const;

    bool operator==(const AdaptiveColor& other) const = default;

private:
    enum class Role { fixed, primary, secondary };
    AdaptiveColor(Role role, double opacity) : role_(role), opacity_(opacity) {}

    Role role_ = Role::fixed;
    QColor fixed_;
    double opacity_ = 1.0;
};

}  // namespace halvex
