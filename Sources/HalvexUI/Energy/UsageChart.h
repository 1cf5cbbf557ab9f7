#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "Halvex/Energy/UsageScale.h"

namespace halvex {

/// A row's recent samples of the screen's metric: a caption and the peak over a
/// 34-point sparkline, with the cap of a limit on that metric as a dashed rule.
class UsageChart final : public QWidget {
    Q_OBJECT

public:
    static constexpr double chartHeight = 34;

    explicit UsageChart(QWidget* parent = nullptr);

    void setInput(const std::vector<ProcessUsage::Sample>& history, ProcessSort sort,
                  const std::optional<ActiveLimit>& limit);
    const UsageScale& scale() const { return scale_; }
    /// Where the sparkline is drawn, in the widget's coordinates.
    QRectF chartFrame() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(60, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double headerHeight() const;

    UsageScale scale_;
};

}  // namespace halvex
