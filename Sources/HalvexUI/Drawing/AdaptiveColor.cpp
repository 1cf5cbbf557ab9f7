/*
 * Resolves a stored colour when asked: a fixed colour comes back as it is, its opacity_ unused,
 * while the foreground roles are looked up for the appearance and scaled by opacity_.
 */
#include "HalvexUI/Drawing/AdaptiveColor.h"

#include <QWidget>

#include "HalvexUI/Drawing/Srgb.h"

namespace halvex {

QColor AdaptiveColor::in(Appearance appearance) const {
    switch (role_) {
        case Role::fixed:
            return fixed_;
        case Role::primary:
            return scaledAlpha(primaryColor(appearance), opacity_);
        case Role::secondary:
            return scaledAlpha(secondaryColor(appearance), opacity_);
    }
    return fixed_;
}

QColor AdaptiveColor::in(const QWidget& widget) const {
    return in(appearanceOf(widget));
}

}  // namespace halvex
