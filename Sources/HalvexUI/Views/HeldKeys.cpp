#include "HalvexUI/Views/HeldKeys.h"

#include <QtGui/qguiapplication_platform.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QLatin1String>
#include <QVariant>
#include <QWidget>
#include <cstdint>

#include "HalvexUI/Views/ApplicationFilter.h"
#include "Platform/Desktop/X11KeyRepeats.h"

namespace halvex::HeldKeys {
namespace {

bool stepsBy(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

/// Whether `widget` is read as a control that steps by the arrow keys. A choice (a radio
/// button, a preset) is not: it is chosen once, and its arrow keys may be a window's.
bool steps(QWidget& widget) {
    const QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget);
    if (element == nullptr) return false;
    switch (element->role()) {
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::ScrollBar:
        case QAccessible::Dial:
        case QAccessible::List:
        case QAccessible::Tree:
        case QAccessible::Table:
        case QAccessible::ComboBox:
        case QAccessible::PopupMenu:
            return true;
        default:
            return false;
    }
}

/// The Qt key of the keys that `takesRepeats` tells apart, by the X keysym; any other
/// key is Qt::Key_unknown, one that only types.
int qtKey(xcb_keysym_t keysym) {
    switch (keysym) {
        case XK_Return:
            return Qt::Key_Return;
        case XK_KP_Enter:
            return Qt::Key_Enter;
        case XK_space:
            return Qt::Key_Space;
        case XK_Escape:
            return Qt::Key_Escape;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return Qt::Key_Tab;
        case XK_Left:
        case XK_KP_Left:
            return Qt::Key_Left;
        case XK_Right:
        case XK_KP_Right:
            return Qt::Key_Right;
        case XK_Up:
        case XK_KP_Up:
            return Qt::Key_Up;
        case XK_Down:
        case XK_KP_Down:
            return Qt::Key_Down;
        case XK_Page_Up:
        case XK_KP_Page_Up:
            return Qt::Key_PageUp;
        case XK_Page_Down:
        case XK_KP_Page_Down:
            return Qt::Key_PageDown;
        default:
            return Qt::Key_unknown;
    }
}

/// The widget the keys go to now: the open popup's (a menu's), or the focused one.
QWidget* receiver() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

/// Drops each repeat of a held key that its receiver does not take, before Qt makes a key
/// event of it.
class Watch final : public QAbstractNativeEventFilter {
public:
    explicit Watch(xcb_connection_t* connection) : keys_(connection) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != QByteArrayLiteral("xcb_generic_event_t")) return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if (keys_.see(event) != X11KeyRepeats::Seen::repeat) return false;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        // A key with Control, Alt or Super held is a command: once, wherever the keys are.
        constexpr std::uint16_t commands = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
        QWidget* target = receiver();
        return (press->state & commands) != 0 || target == nullptr ||
               !takesRepeats(*target, qtKey(keys_.keysym(press->detail)));
    }

private:
    X11KeyRepeats keys_;
};

}  // namespace

bool takesRepeats(QWidget& widget, int key) {
    const bool types = widget.testAttribute(Qt::WA_InputMethodEnabled);
    switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return types && (widget.inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhMultiLine) != 0;
        default:
            return types || (stepsBy(key) && steps(widget));
    }
}

void install() {
#if QT_CONFIG(xcb)
    // Qt's X platform only: the offscreen one may answer as X11 too, with no connection.
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    installNativeFilter([x11] { return new Watch(x11->connection()); });
#endif
}

}  // namespace halvex::HeldKeys
