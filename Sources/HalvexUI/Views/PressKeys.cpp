#include "HalvexUI/Views/PressKeys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include "HalvexUI/Views/ApplicationFilter.h"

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

/// Whether `receiver` types the repeats of a held `key`: a text field its spaces, and a
/// text of several lines its new lines. A single line takes Return as its confirmation.
bool typesRepeats(QObject* receiver, const QKeyEvent& key) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || !widget->testAttribute(Qt::WA_InputMethodEnabled)) return false;
    if (isSpace(key)) return true;
    return (widget->inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhMultiLine) != 0;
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
        if (type == QEvent::KeyRelease) {
            if (key->timestamp() != 0) released_[key->key()] = key->timestamp();
            return false;
        }
        // A repeat is taken wherever it goes, a popup too, and before a window's shortcut
        // (first offered as a shortcut override) could act on it.
        if (repeated(*key)) {
            if (typesRepeats(watched, *key)) return false;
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

private:
    /// Whether the press is one of the server's repeats of a held key. The X server sends
    /// each repeat as a release and a press at the same time; Qt marks the pair only when the
    /// press has already come in as it reads the release, which a busy machine does not
    /// always give it. A user's own release and press never fall in one millisecond.
    bool repeated(const QKeyEvent& press) const {
        if (press.isAutoRepeat()) return true;
        const auto found = released_.constFind(press.key());
        return press.timestamp() != 0 && found != released_.constEnd() && *found == press.timestamp();
    }

    /// When each key last came up, by key.
    QHash<int, quint64> released_;
};

}  // namespace

void install() {
    installApplicationFilter<Watch>();
}

}  // namespace halvex::PressKeys
