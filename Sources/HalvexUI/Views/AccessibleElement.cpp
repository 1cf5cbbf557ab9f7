/*
 * Presents a composite widget to assistive tools as a single leaf whose name is put together from
 * its parts. Constructing an `AccessibleElement` registers the factory, which Qt then asks for an
 * interface when an object is first queried. The name is gathered at each request, so it follows
 * parts that change, show or hide.
 */
#include "HalvexUI/Views/AccessibleElement.h"

#include <QAccessibleWidget>
#include <QStringList>
#include <QWidget>

#include "HalvexUI/Views/AccessibleFactory.h"

namespace halvex {
namespace {

/// The names of what shows under `widget`, in the order of its children; a named child
/// stands for all that it holds.
void collectNames(const QWidget& widget, QStringList& names) {
    for (QWidget* part : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // `isHidden` is true only for parts hidden themselves, so those of a parent not yet shown
        // still count.
        if (part->isHidden() || part->isWindow()) continue;
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(part);
        const QString name = element ? element->text(QAccessible::Name) : QString();
        if (!name.isEmpty()) {
            names << name;
        } else {
            // An unnamed container gives way to its contents: a label "CPU" beside an unnamed box
            // holding "40%" reads "CPU, 40%".
            collectNames(*part, names);
        }
    }
}

class ElementInterface final : public QAccessibleWidget {
public:
    ElementInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty()) return own;
        QStringList names;
        collectNames(*widget(), names);
        return names.join(QStringLiteral(", "));
    }
    // The parts are read in the element's name: nothing below it.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* elementFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Null leaves the object to Qt's other factories.
    if (!widget) return nullptr;
    const auto* element = dynamic_cast<const AccessibleElement*>(object);
    if (!element) return nullptr;
    return new ElementInterface(widget, element->accessibleRole());
}

}  // namespace

AccessibleElement::AccessibleElement() {
    installAccessibleFactoryOnce(elementFactory);
}

}  // namespace halvex
