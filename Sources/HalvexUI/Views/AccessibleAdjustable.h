#pragma once

#include <QString>

class QKeyEvent;
class QWidget;

namespace halvex {

/// A control that assistive technologies can read and step: its value text,
/// and increment and decrement actions.
class Adjustable {
public:
    virtual ~Adjustable() = default;
    virtual QString accessibleValue() const = 0;
    virtual void accessibilityIncrement() = 0;
    virtual void accessibilityDecrement() = 0;
};

/// Steps `control` by the arrow key of `event`, as its increment and decrement actions
/// do (Right and Up raise it, Left and Down lower it); whether the key was one of those.
bool stepByArrow(Adjustable& control, const QKeyEvent& event);

/// Registers, once, the accessibility factory that presents every widget
/// implementing `Adjustable` as one adjustable element (a slider) whose
/// parts are hidden.
void registerAdjustableAccessibility();

}  // namespace halvex
