#include "HalvexUI/Views/AccessibleAdjustable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QWidget>

namespace halvex {
namespace {

class AdjustableInterface final : public QAccessibleWidget {
public:
    AdjustableInterface(QWidget* widget, Adjustable& adjustable)
        : QAccessibleWidget(widget, QAccessible::Slider), adjustable_(adjustable) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return adjustable_.accessibleValue();
        return QAccessibleWidget::text(t);
    }
    // The parts are drawn, not widgets: nothing below this element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) adjustable_.accessibilityIncrement();
        if (name == decreaseAction()) adjustable_.accessibilityDecrement();
    }

private:
    Adjustable& adjustable_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* adjustable = dynamic_cast<Adjustable*>(object);
    if (!widget || !adjustable) return nullptr;
    return new AdjustableInterface(widget, *adjustable);
}

}  // namespace

bool stepByArrow(Adjustable& control, const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            control.accessibilityIncrement();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Down:
            control.accessibilityDecrement();
            return true;
        default:
            return false;
    }
}

void registerAdjustableAccessibility() {
    static const bool registered = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)registered;
}

}  // namespace halvex
