#pragma once

#include <QAbstractButton>

namespace halvex {

/// One day of a weekly schedule: its letter on a 24-point circle, filled in the
/// limit's colour with a white letter while the day is chosen, faint otherwise.
class WeekdayButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 24;

    explicit WeekdayButton(const QString& letter, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

}  // namespace halvex
