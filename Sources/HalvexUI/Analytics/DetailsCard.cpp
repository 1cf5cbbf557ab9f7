/*
 * Stacks four rows on one surface and fills them by position. The rows are created once and later
 * only given new texts, so a reading that arrives rebuilds no widgets.
 */
#include "HalvexUI/Analytics/DetailsCard.h"

#include <QVBoxLayout>

#include "HalvexUI/Analytics/CardRow.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {

DetailsCard::DetailsCard(QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Taken by reference, so that the new widget lands in rows_.
    for (auto& row : rows_) {
        row = new CardRow;
        column->addWidget(row);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Surface(12, 14, content));
}

void DetailsCard::set(const std::vector<AnalyticsCards::Row>& rows) {
    // Stops at the shorter list: rows past the fourth are ignored, and with fewer than four the
    // remaining ones keep their earlier texts.
    for (std::size_t index = 0; index < rows_.size() && index < rows.size(); ++index) {
        rows_[index]->set(QString::fromStdString(rows[index].title),
                          QString::fromStdString(rows[index].value));
    }
}

}  // namespace halvex
