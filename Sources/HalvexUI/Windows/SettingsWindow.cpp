/*
 * Puts one settings view edge to edge in a top-level window and passes selection calls straight to
 * it, so the window keeps no copy of the current pane.
 */
#include "HalvexUI/Windows/SettingsWindow.h"

#include <QScreen>
#include <QVBoxLayout>

#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/Windows/CloseKeys.h"

namespace halvex {

SettingsWindow::SettingsWindow(AppModel& model, NotificationCenter& notifications, SettingsPane initial,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), view_(new SettingsView(model, notifications, initial)) {
    setWindowTitle(QStringLiteral("Halvex Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No parent is passed to the view; adding it to the layout makes it a child of this window,
    // which then deletes it.
    layout->addWidget(view_);
    setMinimumSize(SettingsView::minimumWidth, SettingsView::minimumHeight);
    resize(width, height);
    // Without a handler of its own, Escape closes this window just as Ctrl+W does.
    addCloseKeys(*this);
    // Centred on the screen it opens on.
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

std::optional<SettingsPane> SettingsWindow::selectedPane() const {
    return view_->pane();
}

void SettingsWindow::select(SettingsPane pane) {
    view_->select(pane);
}

}  // namespace halvex
