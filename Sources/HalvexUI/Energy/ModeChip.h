#pragma once

#include <QAbstractButton>

#include "HalvexUI/Views/StatefulButton.h"

namespace halvex {

/// One choice of the limit editor's row: its title on a rounded rectangle,
/// white on blue while selected, else on a faint wash. Chips share their row's width.
/// Assistive tools read the selected one as the chosen one of the row.
class ModeChip final : public QAbstractButton, public StatefulButton {
    Q_OBJECT

public:
    ModeChip(const QString& title, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return selected_; }

    Trait accessibleTrait() const override { return Trait::choice; }
    bool accessibleOn() const override { return selected_; }
    void accessiblePress() override { click(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

}  // namespace halvex
