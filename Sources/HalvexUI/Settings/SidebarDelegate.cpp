#include "HalvexUI/Settings/SidebarDelegate.h"

#include <QIcon>
#include <QPainter>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double rowInset = 8, selectionRadius = 6, rowPadding = 8, iconGap = 7;

}  // namespace

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const Appearance appearance = appearanceOf(option.palette);
    const QColor primary = primaryColor(appearance);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRectF row = QRectF(option.rect).adjusted(rowInset, 1, -rowInset, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(index.flags() & Qt::ItemIsSelectable)) {
        // A section header: small, secondary, sitting on the bottom of its taller row.
        drawText(*painter, row.adjusted(rowPadding, 0, 0, -3), SystemFont::font(11, FontWeight::semibold),
                 secondaryColor(appearance), text, Qt::AlignLeft | Qt::AlignBottom);
        painter->restore();
        return;
    }
    if (option.state & QStyle::State_Selected)
        fillRounded(*painter, row, selectionRadius, scaledAlpha(primary, selectedOpacity));
    else if (option.state & QStyle::State_MouseOver)
        fillRounded(*painter, row, selectionRadius, scaledAlpha(primary, hoverOpacity));
    const QSize iconSize = option.decorationSize;
    const QRectF iconBox(row.left() + rowPadding, row.center().y() - iconSize.height() / 2.0,
                         iconSize.width(), iconSize.height());
    // Always the normal mode: the tile's own tint is the pane's colour.
    index.data(Qt::DecorationRole)
        .value<QIcon>()
        .paint(painter, iconBox.toAlignedRect(), Qt::AlignCenter, QIcon::Normal);
    const double textLeft = iconBox.right() + iconGap;
    drawText(*painter, QRectF(textLeft, row.top(), row.right() - textLeft - rowPadding, row.height()),
             option.font, primary, text, Qt::AlignLeft | Qt::AlignVCenter);
    // The list's keyboard focus is on its current row.
    if (KeyboardFocus::shown(option))
        ControlPaint::focusRing(*painter, row, selectionRadius, ControlColors::of(option.palette));
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QSize hint = index.data(Qt::SizeHintRole).toSize();
    // No width of its own: the list gives each row its viewport's width, whatever width the
    // list had when the row was first measured (before the window's layout, Qt's 640).
    return QSize(0, hint.height() > 0 ? hint.height() : rowHeight);
}

}  // namespace halvex
