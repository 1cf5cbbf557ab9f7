/*
 * Fills the pane with one shimmering card around an empty widget 150 high; the inputs are only
 * stored, and nothing here reads the model or the history yet.
 */
#include "HalvexUI/Popover/AnalyticsPane.h"

#include <QVBoxLayout>

#include "HalvexUI/Views/Shimmer.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {

AnalyticsPane::AnalyticsPane(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* chartSpace = new QWidget;
    chartSpace->setFixedHeight(150);
    auto* card = new Surface(12, 14, chartSpace);
    Shimmer::apply(card);
    layout->addWidget(card);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace halvex
