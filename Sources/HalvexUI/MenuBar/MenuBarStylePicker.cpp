/*
 * Builds a grid of preset cells and keeps them in step with the model. A click passes the cell's
 * config to the model, and a refresh then reads the stored style back and compares it with each
 * preset, so the frame follows what was stored rather than what was clicked.
 */
#include "HalvexUI/MenuBar/MenuBarStylePicker.h"

#include <QGridLayout>
#include <algorithm>

#include "Halvex/MenuBar/MenuBarPreset.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/MenuBar/MenuBarStyleCell.h"

namespace halvex {

MenuBarStylePicker::MenuBarStylePicker(MenuBarStyleModel model, int columns, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    // The count divides the cell index below, so it must be at least 1.
    columns = std::max(1, columns);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (int column = 0; column < columns; ++column) {
        grid->setColumnMinimumWidth(column, 10);
        grid->setColumnStretch(column, 1);
    }
    const auto& presets = MenuBarPreset::all();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        auto* cell = new MenuBarStyleCell(presets[i], this);
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { choose(cell->preset().config); });
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1.
        grid->addWidget(cell, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        cells_.push_back(cell);
    }
    // Bound once the cells exist, so a refresh finds them all.
    ModelBinding::bind(this, model_.changes, [this] { refresh(); });
}

void MenuBarStylePicker::refresh() {
    const MenuBarConfig stored = model_.storedConfig ? model_.storedConfig() : MenuBarConfig{};
    for (auto* cell : cells_) {
        const MenuBarConfig& config = cell->preset().config;
        cell->setReading(model_.reading ? model_.reading(config) : MenuBarReading{});
        // A stored style that equals no preset leaves every cell unselected.
        cell->setSelected(stored == config);
    }
}

void MenuBarStylePicker::choose(const MenuBarConfig& config) {
    if (model_.choose) model_.choose(config);
    // A model that does not publish the change is still shown truthfully.
    refresh();
}

}  // namespace halvex
