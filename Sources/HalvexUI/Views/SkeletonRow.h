#pragma once

#include <QWidget>

namespace halvex {

/// A loading placeholder row: a square, two bars (the first `width` wide), a
/// gap, a short capsule and a small bar, all faint.
class SkeletonRow final : public QWidget {
    Q_OBJECT

public:
    explicit SkeletonRow(double width, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double width_;
};

}  // namespace halvex
