#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "HalvexUI/Views/AccessibleElement.h"

class QLabel;

namespace halvex {

/// One explained row of a tour page: an icon tile (30), then a title over a
/// wrapping text. Read aloud as one element.
class TourRow final : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    struct Content {
        QString icon;
        QColor tint;
        QString title;
        QString text;
    };

    explicit TourRow(const Content& content, QWidget* parent = nullptr);
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    const Content& content() const { return content_; }

private:
    Content content_;
};

/// The rows under a tour page's text: leading-aligned, 12 apart, at most 430 wide.
QWidget* tourRows(const std::vector<TourRow::Content>& rows);

/// A plain-text label that wraps onto as many lines as it needs.
QLabel* wrappingLabel(const QString& text, const QFont& font, bool secondary, Qt::Alignment alignment);
/// A wrapping label laid out `width` wide that keeps every line: the page grows
/// rather than cut its text.
QLabel* wrappingLabel(const QString& text, const QFont& font, bool secondary, Qt::Alignment alignment,
                      int width);

}  // namespace halvex
