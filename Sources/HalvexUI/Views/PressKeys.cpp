#include "HalvexUI/Views/PressKeys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "HalvexUI/Views/ApplicationFilter.h"
#include "HalvexUI/Views/HeldKeys.h"

namespace halvex::PressKeys {
namespace {

bool plain(const QKeyEvent& key) {
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isReturn(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && plain(key);
}

bool isSpace(const QKeyEvent& key) {
    return key.key() == Qt::Key_Space && plain(key);
}

/// `object` as a push button (with or without a menu) that can be pressed now; null for
/// anything else. What is read as a switch or a choice is no push button.
QAbstractButton* pushButton(QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr || !button->isEnabled()) return nullptr;
    const QAccessibleInterface* element = QAccessible::queryAccessibleInterface(button);
    const bool push =
        element && (element->role() == QAccessible::Button || element->role() == QAccessible::ButtonMenu);
    return push ? button : nullptr;
}

/// Watches every key event from the application object.
class Watch final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturn(*key) && !isSpace(*key)) return false;
        if (type == QEvent::KeyRelease) return false;
        // A repeat that Qt marks (on X11 the server's repeats are dropped before, see
        // HeldKeys) is taken wherever it goes, a popup too, and before a window's shortcut
        // (first offered as a shortcut override) could act on it.
        if (key->isAutoRepeat()) {
            // A key event comes to the window first, then to the focused widget.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget == nullptr) widget = QApplication::focusWidget();
            if (widget != nullptr && HeldKeys::takesRepeats(*widget, key->key())) return false;
            event->accept();
            return true;
        }
        // A key event goes up from the focused widget through its parents until one takes it:
        // it is judged once, where it starts.
        if (watched != QApplication::focusWidget()) return false;
        QAbstractButton* button = pushButton(watched);
        if (button == nullptr) return false;
        event->accept();
        // The button takes the key before the window's shortcuts, and acts as it goes down:
        // Qt's Space would act as it comes up, and a repeat that Qt's X platform takes for
        // a release would press it again.
        if (type == QEvent::KeyPress) button->click();
        return true;
    }
};

}  // namespace

void install() {
    installApplicationFilter<Watch>();
    HeldKeys::install();
}

}  // namespace halvex::PressKeys
