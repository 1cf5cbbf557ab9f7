#pragma once

#include <QColor>
#include <QWidget>

namespace halvex {

/// A filled circle, 5 × 5: a live or status indicator in a colour.
class Dot final : public QWidget {
    Q_OBJECT

public:
    explicit Dot(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

}  // namespace halvex
