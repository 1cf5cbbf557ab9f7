#include "HalvexUI/Views/AlertLook.h"

#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {

QtAlertPresenter::Look alertLook() {
    constexpr int iconSide = 64;
    QtAlertPresenter::Look look;
    // Drawn in each palette the box is given: the mark's outline is the appearance's text colour.
    look.icon = [](const QPalette& palette, double ratio) {
        return BrandMark::icon(iconSide, palette, ratio);
    };
    look.button = [](const QString& title, bool primary) -> QPushButton* {
        return new PillButton(title, primary ? PillButton::Role::prominent : PillButton::Role::bordered);
    };
    return look;
}

}  // namespace halvex
