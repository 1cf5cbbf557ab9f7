#include "HalvexUI/Views/AlertLook.h"

#include <QApplication>
#include <QScreen>

#include "HalvexUI/Views/BrandMark.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {

QtAlertPresenter::Look alertLook() {
    constexpr int iconSide = 64;
    const QScreen* screen = QApplication::primaryScreen();
    QtAlertPresenter::Look look;
    look.icon = BrandMark::icon(iconSide, QApplication::palette(), screen ? screen->devicePixelRatio() : 1.0);
    look.button = [](const QString& title, bool primary) -> QPushButton* {
        return new PillButton(title, primary ? PillButton::Role::prominent : PillButton::Role::bordered);
    };
    return look;
}

}  // namespace halvex
