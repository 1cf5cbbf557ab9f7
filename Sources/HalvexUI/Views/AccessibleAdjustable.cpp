#include "HalvexUI/Views/AccessibleAdjustable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QWidget>

#include "HalvexUI/Views/AccessibleFactory.h"
#include "HalvexUI/Views/AccessibleTexts.h"

namespace halvex {
namespace {

class AdjustableInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    AdjustableInterface(QWidget* widget, Adjustable& adjustable)
        : QAccessibleWidget(widget, QAccessible::Slider), adjustable_(adjustable) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The value text where a platform carries one beside the number. The Linux bus carries
    // none, and screen readers there speak the bare number: the description, which they
    // speak with the control and again when it changes, says it in the unit shown.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return adjustable_.accessibleValue();
        if (t == QAccessible::Description) return withValueText(QAccessibleWidget::text(t), adjustable_);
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

    QVariant currentValue() const override { return adjustable_.accessibleNumber().current; }
    QVariant minimumValue() const override { return adjustable_.accessibleNumber().minimum; }
    QVariant maximumValue() const override { return adjustable_.accessibleNumber().maximum; }
    QVariant minimumStepSize() const override { return adjustable_.accessibleNumber().step; }
    // The value moves only by the control's own steps, each of which its owner decides on.
    void setCurrentValue(const QVariant&) override {}

private:
    Adjustable& adjustable_;
};

QAccessibleInterface* adjustableFactory(const QString&, QObject* object) {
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
    installAccessibleFactoryOnce(adjustableFactory);
}

QString withValueText(const QString& description, const Adjustable& control) {
    const QString value = control.accessibleValue();
    if (description.isEmpty()) return value;
    if (value.isEmpty()) return description;
    return value + QStringLiteral(", ") + description;
}

void announceValueChange(QWidget& control, double value) {
    QAccessibleValueChangeEvent event(&control, value);
    QAccessible::updateAccessibility(&event);
    announceDescriptionChange(control);
}

}  // namespace halvex
