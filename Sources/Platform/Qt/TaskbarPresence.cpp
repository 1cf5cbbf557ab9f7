#include "Platform/Qt/TaskbarPresence.h"

#include <QtGui/qguiapplication_platform.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <optional>

#include "Platform/Desktop/X11TaskbarHint.h"

namespace halvex {
namespace {

xcb_connection_t* x11Connection() {
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
#endif
    return nullptr;
}

/// Windows of their own (not popups, menus or tooltips, which never show in a taskbar).
bool isTaskbarWindow(const QWidget& widget) {
    if (!widget.isWindow()) return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

TaskbarPresence::TaskbarPresence(QObject* parent) : QObject(parent) {
    // Every window shown from now on gets the hint before it is mapped.
    qApp->installEventFilter(this);
}

TaskbarPresence& TaskbarPresence::instance() {
    static TaskbarPresence* presence = new TaskbarPresence(qApp);
    return *presence;
}

void TaskbarPresence::setShown(bool shown) {
    instance().shown_ = shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_WState_Created) && isTaskbarWindow(*window)) apply(*window);
    }
}

bool TaskbarPresence::shown() {
    return instance().shown_;
}

std::optional<bool> TaskbarPresence::skipsTaskbar(const QWidget& window) {
    if (!window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    return X11TaskbarHint::get(x11Connection(), static_cast<std::uint32_t>(window.internalWinId()));
}

void TaskbarPresence::apply(QWidget& window) {
    X11TaskbarHint::set(x11Connection(), static_cast<std::uint32_t>(window.internalWinId()),
                        !instance().shown_);
}

bool TaskbarPresence::eventFilter(QObject* watched, QEvent* event) {
    // A widget hears of its showing before its window is mapped: the hint is in place when the window manager
    // looks.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isTaskbarWindow(*widget) && widget->internalWinId()) apply(*widget);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace halvex
