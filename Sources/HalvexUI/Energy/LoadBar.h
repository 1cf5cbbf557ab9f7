#pragma once

#include <QWidget>

namespace halvex {

/// A 4-point capsule track with a warm fill from the leading edge: the share of
/// the machine in use. A share over 1 fills the track; the fill is never under 4 points.
class LoadBar final : public QWidget {
    Q_OBJECT

public:
    explicit LoadBar(QWidget* parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    /// The fill's width on a track `track` wide.
    static double fillWidth(double fraction, double track);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

}  // namespace halvex
