#pragma once

#include <QString>

class QKeyEvent;
class QWidget;

namespace halvex {

/// The number an adjustable control holds, as assistive technologies read it: the
/// committed value, the range it can be stepped through, and one step.
struct AccessibleNumber {
    double current = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    bool operator==(const AccessibleNumber&) const = default;
};

/// A control that assistive technologies can read and step: its number, its value
/// text, and increment and decrement actions.
class Adjustable {
public:
    virtual ~Adjustable() = default;
    virtual AccessibleNumber accessibleNumber() const = 0;
    virtual QString accessibleValue() const = 0;
    virtual void accessibilityIncrement() = 0;
    virtual void accessibilityDecrement() = 0;
};

/// Steps `control` by the arrow key of `event`, as its increment and decrement actions
/// do (Right and Up raise it, Left and Down lower it); whether the key was one of those.
bool stepByArrow(Adjustable& control, const QKeyEvent& event);

/// Registers, once, the accessibility factory that presents every widget
/// implementing `Adjustable` as one adjustable element (a slider) whose
/// parts are hidden, with its number as the element's value.
void registerAdjustableAccessibility();

/// Tells assistive technologies that the value of `control` changed to `value`, and with
/// it the description that says the value in the unit shown; the control calls it on every
/// change of its committed value or of its value text.
void announceValueChange(QWidget& control, double value);

/// The description an adjustable is read with: its value text, then `description`.
QString withValueText(const QString& description, const Adjustable& control);

}  // namespace halvex
