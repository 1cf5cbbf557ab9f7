#pragma once

#include <QAccessible>

namespace halvex {

/// A widget that assistive tools read as one element of `accessibleRole()`, whose parts
/// (child widgets) are not reported. Its name is its accessible name, or else the names
/// of its parts in order, joined by commas, as one element that combines them.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    virtual QAccessible::Role accessibleRole() const = 0;

protected:
    /// Registers, once, the accessibility factory that presents such widgets.
    AccessibleElement();
};

}  // namespace halvex
