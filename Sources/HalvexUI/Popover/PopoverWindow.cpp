#include "HalvexUI/Popover/PopoverWindow.h"

#include <utility>

namespace halvex {

// Placeholder until the dashboard exists: an empty popup of the dashboard's width.
PopoverWindow::PopoverWindow(AppModel&, NotificationCenter&, std::function<void()>, std::function<void()>,
                             QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    resize(320, 420);
}

void PopoverWindow::showAnchored(std::optional<QRect> anchor) {
    if (anchor) move(anchor->center().x() - width() / 2, anchor->bottom());
    show();
}

void PopoverWindow::dismiss() {
    if (isVisible()) hide();
    Q_EMIT closed();
}

}  // namespace halvex
