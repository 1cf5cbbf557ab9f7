#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "HalvexUI/Popover/HomeStatus.h"

namespace halvex {

class StatCell;

/// The four battery figures on a card: health, cycles, temperature and power.
/// A click anywhere on it opens the analytics screen.
class StatsRow final : public QWidget {
    Q_OBJECT

public:
    explicit StatsRow(std::function<void()> openAnalytics, QWidget* parent = nullptr);

    /// `healthValue` picks the health figure's colour.
    void setStats(const HomeStatus::Stats& stats, std::optional<double> healthValue);
    const HomeStatus::Stats& stats() const { return stats_; }
    /// The value and label texts of cell `index` (0…3).
    QString value(int index) const;
    QString label(int index) const;
    /// The value colour of cell `index`; none means the primary colour.
    std::optional<QColor> valueColor(int index) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> openAnalytics_;
    HomeStatus::Stats stats_;
    std::array<StatCell*, 4> cells_{};
    std::array<std::optional<QColor>, 4> colors_{};
};

}  // namespace halvex
