#pragma once

#include <QPixmap>
#include <QWidget>

#include "Halvex/History/HistoryChart.h"
#include "HalvexUI/Views/AccessibleElement.h"

namespace halvex {

/// A history chart on screen, 120 high and as wide as offered. The drawing is
/// kept and drawn again only when the chart, the size or the appearance changes.
/// Assistive tools read it as one chart, by the name its owner gives it.
class HistoryChartView final : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    static constexpr int chartHeight = 120;

    explicit HistoryChartView(QWidget* parent = nullptr);

    void setChart(HistoryChart chart);
    const HistoryChart& chart() const { return chart_; }
    QAccessible::Role accessibleRole() const override { return QAccessible::Chart; }
    /// How many times the chart was drawn afresh.
    int renders() const { return renders_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    HistoryChart chart_;
    QPixmap drawn_;
    int renders_ = 0;
};

}  // namespace halvex
