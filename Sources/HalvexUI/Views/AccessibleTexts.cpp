/*
 * Compares accessible texts with those the widget holds before setting them, and sends a plain
 * change event for descriptions computed on demand.
 */
#include "HalvexUI/Views/AccessibleTexts.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace halvex {

void updateAccessibleName(QWidget& widget, const QString& name) {
    if (widget.accessibleName() != name) widget.setAccessibleName(name);
}

void updateAccessibleDescription(QWidget& widget, const QString& description) {
    if (widget.accessibleDescription() != description) widget.setAccessibleDescription(description);
}

void announceDescriptionChange(QWidget& widget) {
    // Can live on the stack: the event is delivered before updateAccessibility returns.
    QAccessibleEvent changed(&widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace halvex
