/*
 * Stacks a trailing button that leads to the energy rules above a shimmering card of skeleton
 * rows. The button's label takes its count from the model's saved rules once, while the pane is
 * built, and a click goes out through the callback in the inputs.
 */
#include "HalvexUI/Popover/EnergyPane.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/Shimmer.h"
#include "HalvexUI/Views/SkeletonRow.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {

// The label reads the member, not the parameter, which has been moved from by then. This relies on
// the inputs being declared before the button in the class.
EnergyPane::EnergyPane(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      rules_(new PillButton(rulesText(inputs_.model.settings.get().processRules.size()), Palette::blue(),
                            false)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* toolbar = new QHBoxLayout;
    toolbar->addStretch(1);
    toolbar->addWidget(rules_);
    layout->addLayout(toolbar);
    connect(rules_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without a callback the click does
        // nothing.
        if (inputs_.openRules) inputs_.openRules();
    });

    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    for (const double width : {120.0, 90.0, 105.0, 75.0}) column->addWidget(new SkeletonRow(width));
    auto* card = new Surface(10, 14, rows);
    Shimmer::apply(card);
    layout->addWidget(card);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString EnergyPane::rulesText(std::size_t savedRules) {
    return savedRules == 0 ? QStringLiteral("Rules") : QStringLiteral("Rules (%1)").arg(savedRules);
}

}  // namespace halvex
