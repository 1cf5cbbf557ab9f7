#pragma once

#include <QWidget>
#include <array>

#include "HalvexUI/Analytics/AnalyticsCards.h"

namespace halvex {

class CardRow;

/// The analytics screen's details card: four rows of live electrical readings.
class DetailsCard final : public QWidget {
    Q_OBJECT

public:
    explicit DetailsCard(QWidget* parent = nullptr);

    /// Shows the first four of `rows`.
    void set(const std::vector<AnalyticsCards::Row>& rows);
    CardRow& row(std::size_t index) const { return *rows_.at(index); }

private:
    std::array<CardRow*, 4> rows_{};
};

}  // namespace halvex
