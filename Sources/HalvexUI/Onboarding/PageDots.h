#pragma once

#include <QWidget>
#include <functional>

#include "HalvexUI/Views/AccessibleElement.h"

namespace halvex {

/// The tour's page dots: one capsule per page, the current one long and green, the
/// others short and faint, 6 points apart. A click on a dot (or within 5 points of it)
/// reports its page. Read aloud as one element, "Step n of m".
class PageDots final : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    PageDots(int count, std::function<void(int)> onSelect, QWidget* parent = nullptr);
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

    void setCurrent(int index);
    int current() const { return current_; }
    /// The dot of `index` as drawn now.
    QRectF dotRect(int index) const;
    /// The page under `point`, or -1.
    int pageAt(QPointF point) const;

    static QString accessibleText(int index, int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int count_;
    int current_ = 0;
    std::function<void(int)> onSelect_;
};

}  // namespace halvex
