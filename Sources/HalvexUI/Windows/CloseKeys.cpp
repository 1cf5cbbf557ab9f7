#include "HalvexUI/Windows/CloseKeys.h"

#include <QShortcut>
#include <QWidget>

namespace halvex {

void addCloseKeys(QWidget& window, std::function<void()> escape) {
    QWidget* target = &window;
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), target);
    close->setContext(Qt::WindowShortcut);
    QObject::connect(close, &QShortcut::activated, target, [target] { target->close(); });
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), target);
    cancel->setContext(Qt::WindowShortcut);
    QObject::connect(cancel, &QShortcut::activated, target, [target, escape = std::move(escape)] {
        if (escape)
            escape();
        else
            target->close();
    });
}

}  // namespace halvex
