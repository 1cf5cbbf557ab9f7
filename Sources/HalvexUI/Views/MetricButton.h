#pragma once

#include <QAbstractButton>

namespace halvex {

/// A toolbar's metric choice (energy, chart): its title on a capsule, semibold
/// and primary on a faint fill while chosen, regular and secondary otherwise.
class MetricButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit MetricButton(const QString& title, QWidget* parent = nullptr);

    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool chosen_ = false;
};

}  // namespace halvex
