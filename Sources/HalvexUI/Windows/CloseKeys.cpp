#include "HalvexUI/Windows/CloseKeys.h"

#include <QApplication>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

namespace halvex {
namespace {

/// Whether the key that reached `window`'s shortcuts was typed into the window itself.
/// A popup over it (a drop-down list, a menu) holds the keyboard while it is open, and a
/// drop-down list closes on Escape before the window's shortcuts are asked, so the
/// same key would reach them too; the keyboard stays with the popup's window until
/// the window system hands it back, which is what tells the two apart.
bool typedIntoWindow(const QWidget& window) {
    if (QApplication::activePopupWidget()) return false;
    const QWindow* focus = QGuiApplication::focusWindow();
    while (focus && focus->parent()) focus = focus->parent();
    return focus && focus == window.windowHandle();
}

}  // namespace

void addCloseKeys(QWidget& window, std::function<void()> escape) {
    QWidget* target = &window;
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), target);
    close->setContext(Qt::WindowShortcut);
    QObject::connect(close, &QShortcut::activated, target, [target] {
        if (typedIntoWindow(*target)) target->close();
    });
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), target);
    cancel->setContext(Qt::WindowShortcut);
    QObject::connect(cancel, &QShortcut::activated, target, [target, escape = std::move(escape)] {
        if (!typedIntoWindow(*target)) return;
        if (escape)
            escape();
        else
            target->close();
    });
}

}  // namespace halvex
