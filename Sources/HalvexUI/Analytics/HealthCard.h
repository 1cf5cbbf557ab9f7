#pragma once

#include <QWidget>

#include "HalvexUI/Analytics/AnalyticsCards.h"

namespace halvex {

class CardBar;
class HealthGauge;
class TextLine;

/// The analytics screen's health card: the health ring beside a column of the
/// "Health" header with the system's condition, and the capacity and cycles bars.
class HealthCard final : public QWidget {
    Q_OBJECT

public:
    explicit HealthCard(QWidget* parent = nullptr);

    void set(const AnalyticsCards::Health& health);
    const AnalyticsCards::Health& health() const { return health_; }

    HealthGauge& gauge() const { return *gauge_; }
    TextLine& condition() const { return *condition_; }
    CardBar& capacity() const { return *capacity_; }
    CardBar& cycles() const { return *cycles_; }

private:
    AnalyticsCards::Health health_;
    HealthGauge* gauge_;
    TextLine* condition_;
    CardBar* capacity_;
    CardBar* cycles_;
};

/// The colour of a bar's fill.
QColor barFill(const AnalyticsCards::Bar& bar);

}  // namespace halvex
