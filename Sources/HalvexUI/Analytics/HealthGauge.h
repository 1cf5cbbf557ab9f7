#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvex {

/// The battery health ring: a 48 pt gauge, drawn at 0.85 of that about its
/// centre, whose ring fills with the share in the tint, with the figure in its centre.
class HealthGauge final : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 48;

    explicit HealthGauge(QWidget* parent = nullptr);

    /// `share` is clamped to 0…1.
    void set(double share, const QString& centre, const QColor& tint);
    double share() const { return share_; }
    QString centre() const { return centre_; }
    QColor tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_ = 0;
    QString centre_;
    QColor tint_;
};

}  // namespace halvex
