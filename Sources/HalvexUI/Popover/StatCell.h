#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "HalvexUI/Views/AccessibleElement.h"

namespace halvex {

class TextLine;

/// One figure of the home's stats row: its value over its label, centred. Read as one
/// text, value then label ("93% Good"), so that a review of the screen reads each value
/// with what it is rather than the four values, then the four labels.
class StatCell final : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    explicit StatCell(QWidget* parent = nullptr);

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

    /// Shows `value` over `label`, the value in `color` (none: the primary colour).
    void set(const QString& value, const QString& label, std::optional<QColor> color);
    TextLine& value() const { return *value_; }
    TextLine& label() const { return *label_; }

private:
    TextLine* value_;
    TextLine* label_;
};

}  // namespace halvex
