#pragma once

#include <QColor>
#include <QWidget>

#include "HalvexUI/Drawing/AdaptiveColor.h"

namespace halvex {

/// A filled circle, 5 × 5: a live or status indicator in a colour.
class Dot final : public QWidget {
    Q_OBJECT

public:
    explicit Dot(QWidget* parent = nullptr);

    /// The colour, resolved in the appearance the dot is drawn in.
    void setColor(const AdaptiveColor& color);
    /// The colour as drawn now.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor color_;
};

}  // namespace halvex
