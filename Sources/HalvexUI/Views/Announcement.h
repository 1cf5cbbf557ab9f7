#pragma once

#include <QString>
#include <QWidget>

#include "HalvexUI/Views/AccessibleElement.h"

class QTimer;

namespace halvex {

/// What a screen reader is told as it happens: the outcome of an action that only shows
/// on screen (a session started, a check's result, a page turned), or a control that
/// changed its name while the keys are on it (a confirmation armed). Qt 6.4 has no call
/// that asks a reader to speak, and the name change it sends carries no text a reader can
/// speak: a window tells each text by a hidden notification that takes the text as its name
/// and shows, which readers speak wherever the keys are. A reader fetches the name when it
/// comes to the showing, which may be well after it: a notification keeps its text while it
/// shows, and a second outcome told meanwhile shows a notification of its own. Each draws
/// nothing, takes no focus and no pointer, and goes again a few seconds later, so that a
/// review of the screen does not read an outcome long past; gone, it tells the next one.
class Announcement final : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    /// How long a notification stays in the tree, in milliseconds.
    static constexpr int shownFor = 5000;

    /// Tells `text` in the window of `source`; nothing while that window is not shown
    /// (nobody is there to hear it) or when `text` is empty.
    static void announce(QWidget& source, const QString& text);
    /// Tells the name `control` has now, as a reader says a control's new name: only while
    /// the keys are on it.
    static void announceName(QWidget& control);
    /// The window's notification told last, none before its first.
    static Announcement* of(const QWidget& window);

    QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }

private:
    explicit Announcement(QWidget& window);
    void tell(const QString& text);

    QTimer* hide_;
    /// When it was told, in the order of the window's notifications.
    quint64 told_ = 0;
};

}  // namespace halvex
