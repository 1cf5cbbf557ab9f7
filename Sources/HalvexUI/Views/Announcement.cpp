#include "HalvexUI/Views/Announcement.h"

#include <QAccessible>
#include <QTimer>

namespace halvex {

Announcement::Announcement(QWidget& window) : QWidget(&window), hide_(new QTimer(this)) {
    setObjectName(QStringLiteral("announcement"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // No room in the window's layout and nothing drawn: it is heard, not seen.
    setGeometry(0, 0, 0, 0);
    hide();
    hide_->setSingleShot(true);
    hide_->setInterval(shownFor);
    connect(hide_, &QTimer::timeout, this, &QWidget::hide);
}

Announcement* Announcement::of(const QWidget& window) {
    Announcement* last = nullptr;
    for (Announcement* announcement :
         window.findChildren<Announcement*>(QString(), Qt::FindDirectChildrenOnly))
        if (!last || announcement->told_ > last->told_) last = announcement;
    return last;
}

void Announcement::announce(QWidget& source, const QString& text) {
    QWidget* window = source.window();
    if (text.isEmpty() || !window->isVisible()) return;
    // One that still shows may not have been read yet: it keeps its text.
    Announcement* free = nullptr;
    for (Announcement* announcement :
         window->findChildren<Announcement*>(QString(), Qt::FindDirectChildrenOnly))
        if (announcement->isHidden()) free = announcement;
    if (!free) free = new Announcement(*window);
    free->tell(text);
}

void Announcement::announceName(QWidget& control) {
    if (!control.hasFocus()) return;
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&control);
    if (element) announce(control, element->text(QAccessible::Name));
}

void Announcement::tell(const QString& text) {
    static quint64 told = 0;
    told_ = ++told;
    // A reader speaks a notification as it starts to show.
    if (accessibleName() != text) setAccessibleName(text);
    show();
    hide_->start();
}

}  // namespace halvex
