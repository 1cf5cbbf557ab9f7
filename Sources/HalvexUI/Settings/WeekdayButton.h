#pragma once

#include <QAbstractButton>

#include "HalvexUI/Views/StatefulButton.h"

namespace halvex {

/// One day of a weekly schedule: its letter on a 24-point circle, filled in the
/// limit's colour with a white letter while the day is chosen, faint otherwise. Assistive
/// tools read it as checked while the day is chosen.
class WeekdayButton final : public QAbstractButton, public StatefulButton {
    Q_OBJECT

public:
    static constexpr int side = 24;

    explicit WeekdayButton(const QString& letter, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    Trait accessibleTrait() const override { return Trait::toggle; }
    bool accessibleOn() const override { return selected_; }
    void accessiblePress() override { click(); }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

}  // namespace halvex
