#include "HalvexUI/Views/StatefulButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

#include "HalvexUI/Views/AccessibleFactory.h"

namespace halvex {
namespace {

QAccessible::Role roleOf(StatefulButton::Trait trait) {
    switch (trait) {
        case StatefulButton::Trait::choice:
            return QAccessible::RadioButton;
        case StatefulButton::Trait::toggle:
            return QAccessible::CheckBox;
        case StatefulButton::Trait::disclosure:
        case StatefulButton::Trait::plain:
            break;
    }
    return QAccessible::Button;
}

class StatefulButtonInterface final : public QAccessibleWidget {
public:
    StatefulButtonInterface(QWidget* widget, StatefulButton& button)
        : QAccessibleWidget(widget, roleOf(button.accessibleTrait())), button_(button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto* pressable = qobject_cast<const QAbstractButton*>(widget());
            pressable && pressable->isDown())
            state.pressed = true;
        const bool on = button_.accessibleOn();
        switch (button_.accessibleTrait()) {
            case StatefulButton::Trait::choice:
            case StatefulButton::Trait::toggle:
                state.checkable = true;
                state.checked = on;
                break;
            case StatefulButton::Trait::disclosure:
                // Expandable and not expanded reads as closed. A collapsed state too would
                // outlive the opening in a screen reader's cache, which the expanded event
                // updates alone, and it would go on reading the row as closed.
                state.expandable = true;
                state.expanded = on;
                break;
            case StatefulButton::Trait::plain:
                break;
        }
        return state;
    }

    // A button without a name of its own is known by its text.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description) {
            if (QString live = button_.liveDescription(); !live.isEmpty()) return live;
        }
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            if (const auto* pressable = qobject_cast<const QAbstractButton*>(widget()))
                text = pressable->text();
        }
        return text;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (widget()->isEnabled()) button_.accessiblePress();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    StatefulButton& button_;
};

QAccessibleInterface* statefulButtonFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* button = dynamic_cast<StatefulButton*>(object);
    if (!widget || !button) return nullptr;
    return new StatefulButtonInterface(widget, *button);
}

}  // namespace

StatefulButton::StatefulButton() {
    installAccessibleFactoryOnce(statefulButtonFactory);
}

void announceStateChange(QWidget& button, StatefulButton::Trait trait) {
    QAccessible::State changed;
    if (trait == StatefulButton::Trait::disclosure) {
        changed.expanded = true;
    } else {
        changed.checked = true;
    }
    // The gate carries an opening or closing to the bus itself, which Qt's bridge does not.
    QAccessibleStateChangeEvent event(&button, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace halvex
