/*
 * Paints and runs one selectable preset button. Its geometry comes from static functions of the
 * frame: the tray tile takes the right end of the top row, the strip gets the width left over, and
 * the name runs beneath both. Setters store state and request a repaint, and the paint event hands
 * that state to the static paint routine. A click changes nothing here; selection arrives only
 * through its setter.
 */
#include "HalvexUI/MenuBar/MenuBarStyleCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/MenuBar/MenuBarFonts.h"
#include "HalvexUI/MenuBar/MenuBarStrip.h"
#include "HalvexUI/MenuBar/TrayReadout.h"
#include "HalvexUI/Views/ControlPaint.h"

namespace halvex {
namespace {

QFont nameFont(bool selected) {
    return SystemFont::font(11, selected ? FontWeight::semibold : FontWeight::regular);
}

// Measured in the semibold font whatever the selection, so selecting a cell never changes its
// height.
double nameHeight() {
    return std::ceil(MenuBarFonts::metrics(nameFont(true)).height());
}

/// The tray's icon as the status item draws it, on a panel of the colour assumed when
/// the tray's own cannot be learnt.
void paintTray(QPainter& painter, const QRectF& tile, const QRectF& slot, const MenuBarConfig& config,
               const MenuBarReading& reading, double devicePixelRatio) {
    const QColor panel = TrayReadout::unknownPanel();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(tile, 6, 6);
    painter.fillPath(square, panel);
    // The icon is requested in pixels: a 22-point slot at ratio 1.5 needs a 33-pixel square.
    const int side = static_cast<int>(std::lround(MenuBarStyleCell::traySlot * devicePixelRatio));
    // Drawn at whole points and at its own pixel size, so it is never resampled.
    painter.drawImage(slot.topLeft(),
                      TrayReadout::image(config, reading, QSize(side, side), devicePixelRatio, panel));
    painter.restore();
}

}  // namespace

MenuBarStyleCell::MenuBarStyleCell(MenuBarPreset preset, QWidget* parent)
    : QAbstractButton(parent), preset_(std::move(preset)) {
    setText(QString::fromStdString(preset_.name));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(cellHeight());
}

void MenuBarStyleCell::setReading(const MenuBarReading& reading) {
    if (reading == reading_) return;
    reading_ = reading;
    // A repaint is enough, since the size hints do not depend on the reading.
    update();
}

void MenuBarStyleCell::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // Announced after the field is set, because `accessibleOn` reads it.
    announceStateChange(*this, Trait::choice);
    update();
}

int MenuBarStyleCell::cellHeight() {
    // The fixed parts come to 5 + 28 + 5 + 5 = 43 points, plus the name's height, which is already
    // rounded up.
    return static_cast<int>(padding + MenuBarStrip::height + spacing + nameHeight() + padding);
}

void MenuBarStyleCell::paint(QPainter& painter, const QRectF& frame, const MenuBarPreset& preset,
                             const MenuBarReading& reading, bool selected, Appearance appearance,
                             double devicePixelRatio) {
    const QRectF inner = frame.adjusted(padding, padding, -padding, -padding);
    const QRectF tile = trayTile(frame);
    // In a frame 120 wide at x 0, the inner area runs from 5 to 115 and the tile starts at 87, so
    // the strip covers 5 to 82. The maximum keeps the width from going negative in a very narrow
    // cell.
    MenuBarStrip::paint(painter,
                        QRectF(inner.left(), inner.top(), std::max(0.0, tile.left() - spacing - inner.left()),
                               MenuBarStrip::height),
                        preset.config, reading, appearance, devicePixelRatio);
    paintTray(painter, tile, traySlotRect(frame), preset.config, reading, devicePixelRatio);

    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(nameFont(selected));
    painter.setPen(selected ? primaryColor(appearance) : secondaryColor(appearance));
    const QRectF nameRect(inner.left(), inner.top() + MenuBarStrip::height + spacing, inner.width(),
                          nameHeight());
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(preset.name));

    if (selected) {
        // Stroked inside the edge: the path runs half a line width in.
        constexpr double line = 1.5;
        QPainterPath border;
        // The corner radius shrinks by the same half line, so the stroke's outer edge keeps a
        // radius of 9.
        border.addRoundedRect(frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), 9 - line / 2,
                              9 - line / 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::green(), line));
        painter.drawPath(border);
    }
    painter.restore();
}

QRectF MenuBarStyleCell::trayTile(const QRectF& frame) {
    const QRectF inner = frame.adjusted(padding, padding, -padding, -padding);
    const double side = MenuBarStrip::height;
    return QRectF(inner.right() - side, inner.top(), side, side);
}

QRectF MenuBarStyleCell::traySlotRect(const QRectF& frame) {
    const QRectF tile = trayTile(frame);
    // A 28-point tile around a 22-point slot gives an inset of 3. The further rounding below
    // matters when the frame itself starts at a fraction of a point.
    const double inset = std::floor((tile.width() - traySlot) / 2);
    return QRectF(std::floor(tile.left() + inset), std::floor(tile.top() + inset), traySlot, traySlot);
}

QSize MenuBarStyleCell::sizeHint() const {
    return QSize(120, cellHeight());
}

QSize MenuBarStyleCell::minimumSizeHint() const {
    return QSize(10, cellHeight());
}

void MenuBarStyleCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), preset_, reading_, selected_, appearanceOf(*this), devicePixelRatioF());
    // Drawn last, over the cell's border, and only for the live widget: the static routine knows
    // nothing of focus.
    ControlPaint::focusRing(painter, *this, QRectF(rect()), 9);
}

}  // namespace halvex
