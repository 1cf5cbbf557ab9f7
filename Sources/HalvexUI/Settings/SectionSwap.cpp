#include "HalvexUI/Settings/SectionSwap.h"

#include <QBoxLayout>
#include <QWidget>

namespace halvex {

void swapSection(QBoxLayout& column, QWidget& old, QWidget& section, QWidget* focus) {
    const QWidget* focused = old.window()->focusWidget();
    const bool heldFocus = focused && old.isAncestorOf(focused);
    delete column.replaceWidget(&old, &section);
    if (heldFocus && focus) {
        // Shown now rather than when control returns, so that it can take the focus
        // before hiding the old section hands it on.
        section.show();
        focus->setFocus(Qt::OtherFocusReason);
    }
    old.hide();
    old.deleteLater();
}

}  // namespace halvex
