#pragma once

#include <QAbstractButton>

#include "Halvex/MenuBar/MenuBarPreset.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Views/StatefulButton.h"

namespace halvex {

/// One cell of the style picker: a live preview of the preset over its name,
/// framed in green while the preset is the stored style. Beside the preview is the
/// icon the tray really shows for the preset, drawn by the tray's own renderer at the
/// tray's size on a panel's colour: the tray's small square holds one figure, not the
/// whole preview. The whole cell is
/// the button. Assistive tools read the cell of the stored style as selected, one
/// choice among the cells; only the model decides it: a click never selects it by itself.
class MenuBarStyleCell final : public QAbstractButton, public StatefulButton {
    Q_OBJECT

public:
    static constexpr double padding = 5;
    static constexpr double spacing = 5;
    /// The tray's usual slot, in points, as the tray icon is drawn beside the preview.
    static constexpr int traySlot = 22;

    MenuBarStyleCell(MenuBarPreset preset, QWidget* parent = nullptr);
    const MenuBarPreset& preset() const { return preset_; }
    void setReading(const MenuBarReading& reading);
    const MenuBarReading& reading() const { return reading_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    Trait accessibleTrait() const override { return Trait::choice; }
    bool accessibleOn() const override { return selected_; }
    void accessiblePress() override { click(); }

    /// Draws a cell filling `frame`.
    static void paint(QPainter& painter, const QRectF& frame, const MenuBarPreset& preset,
                      const MenuBarReading& reading, bool selected, Appearance appearance,
                      double devicePixelRatio);
    /// The height every cell takes.
    static int cellHeight();
    /// The square, in a cell filling `frame`, on which the tray's icon is drawn.
    static QRectF trayTile(const QRectF& frame);
    /// The slot inside that square where the tray's icon itself goes.
    static QRectF traySlotRect(const QRectF& frame);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuBarPreset preset_;
    MenuBarReading reading_;
    bool selected_ = false;
};

}  // namespace halvex
