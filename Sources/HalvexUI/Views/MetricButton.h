#pragma once

#include <QAbstractButton>

#include "HalvexUI/Views/StatefulButton.h"

namespace halvex {

/// A toolbar's metric choice (energy, chart): its title on a capsule, semibold
/// and primary on a faint fill while chosen, regular and secondary otherwise. Assistive
/// tools read the chosen one as the chosen one of its toolbar.
class MetricButton final : public QAbstractButton, public StatefulButton {
    Q_OBJECT

public:
    explicit MetricButton(const QString& title, QWidget* parent = nullptr);

    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }

    Trait accessibleTrait() const override { return Trait::choice; }
    bool accessibleOn() const override { return chosen_; }
    void accessiblePress() override { click(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool chosen_ = false;
};

}  // namespace halvex
