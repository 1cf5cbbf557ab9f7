#pragma once

#include <QWidget>
#include <vector>

#include "HalvexUI/MenuBar/MenuBarStyleModel.h"

namespace halvex {

class MenuBarStyleCell;

/// The grid of icon styles: one live preview per preset, the stored style
/// framed, and a click that stores the clicked style through the model.
/// It keeps no selection of its own; it is re-read whenever the model changes.
class MenuBarStylePicker final : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarStylePicker(MenuBarStyleModel model, int columns = 3, QWidget* parent = nullptr);

    /// The cells, in preset order.
    const std::vector<MenuBarStyleCell*>& cells() const { return cells_; }
    /// Re-reads the stored style and the live readings.
    void refresh();

private:
    void choose(const MenuBarConfig& config);

    MenuBarStyleModel model_;
    std::vector<MenuBarStyleCell*> cells_;
};

}  // namespace halvex
