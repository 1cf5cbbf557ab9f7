#pragma once

#include <QString>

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

/// Registers, once, the accessibility factory that presents every widget
/// implementing `Adjustable` as one adjustable element (a slider) whose
/// parts are hidden.
void registerAdjustableAccessibility();

}  // namespace halvex
