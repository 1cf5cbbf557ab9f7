#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace halvex {

/// Sends one left-button mouse event to `widget` at `point` (its own coordinates).
inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF point) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget.mapToGlobal(point), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

/// A press and a release at `point`: a click.
inline void click(QWidget& widget, QPointF point) {
    sendMouse(widget, QEvent::MouseButtonPress, point);
    sendMouse(widget, QEvent::MouseButtonRelease, point);
}

}  // namespace halvex
