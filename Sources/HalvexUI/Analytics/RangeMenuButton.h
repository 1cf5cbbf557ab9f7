#pragma once

#include <QAbstractButton>
#include <functional>
#include <vector>

#include "Halvex/History/ChartRange.h"

class QAction;
class QMenu;

namespace halvex {

/// The chart range's menu: a small text control (the range's label and a
/// chevron, 10.5 pt semibold, secondary) whose menu lists every range.
class RangeMenuButton final : public QAbstractButton {
    Q_OBJECT

public:
    RangeMenuButton(ChartRange range, std::function<void(ChartRange)> choose, QWidget* parent = nullptr);

    void setRange(ChartRange range);
    ChartRange range() const { return range_; }
    QMenu& menu() const { return *menu_; }
    /// The menu item of `allChartRanges[index]`.
    QAction& item(std::size_t index) const { return *items_.at(index); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartRange range_;
    QMenu* menu_;
    std::vector<QAction*> items_;
};

}  // namespace halvex
