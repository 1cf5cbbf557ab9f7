/*
 * Measures and paints one item of a menu or of a drop-down list's popup, from the style option it
 * is handed. The size and the painting walk the same columns: padding, check mark, icon, label,
 * shortcut, submenu arrow, padding. Both take them from the same constants and helpers, so a width
 * changed on one side alone makes texts overlap or leave the item. Nothing is kept between calls,
 * so an item needs the same `iconColumn` for its size as for its painting.
 */
#include "HalvexUI/Views/MenuItemLook.h"

#include <QPainter>
#include <QStyleOptionMenuItem>
#include <algorithm>

#include "HalvexUI/Views/ControlPaint.h"

namespace halvex::MenuItemLook {
namespace {

constexpr int separatorHeight = 9, shortcutGap = 24, arrowColumn = 14, iconGap = 6;

bool hasCheckColumn(const QStyleOptionMenuItem& item) {
    return item.menuHasCheckableItems || item.checkType != QStyleOptionMenuItem::NotCheckable;
}

// With a shared column every item gets the same width, icon or not, so that labels line up: a
// widest icon of 16 gives 16 + 6 = 22. Where the menu reports no icon width, the item's own icon
// decides.
int iconColumnWidth(const QStyleOptionMenuItem& item, bool iconColumn) {
    if (iconColumn && item.maxIconWidth > 0) return item.maxIconWidth + iconGap;
    // A drop-down list keeps room for an icon only on the items that have one.
    return item.icon.isNull() ? 0 : item.fontMetrics.height() + iconGap;
}

// Doubled ampersands are parked as a control character while the single ones go, then come back as
// one: "Cut && &Paste" is measured as "Cut & Paste", as it is drawn.
QString withoutMnemonics(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

}  // namespace

QSize size(const QStyleOptionMenuItem& item, const QSize& contents, bool iconColumn) {
    if (item.menuItemType == QStyleOptionMenuItem::Separator) return QSize(contents.width(), separatorHeight);
    const QString label = item.text.section(QLatin1Char('\t'), 0, 0);
    // A menu measures its texts and icons; a drop-down list passes its view's own size.
    const QSize measured = iconColumn ? contents : QSize();
    // A default QSize is -1 by -1, so for a drop-down list the font's measures win both maxima.
    int width = std::max(measured.width(), item.fontMetrics.horizontalAdvance(withoutMnemonics(label)));
    width += 2 * padding + iconColumnWidth(item, iconColumn);
    if (hasCheckColumn(item)) width += checkColumn;
    if (item.reservedShortcutWidth > 0 || item.text.contains(QLatin1Char('\t'))) {
        const int shortcut =
            std::max(item.reservedShortcutWidth,
                     item.fontMetrics.horizontalAdvance(item.text.section(QLatin1Char('\t'), 1)));
        width += shortcutGap + shortcut;
    }
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) width += arrowColumn;
    const int height = std::max(measured.height(), item.fontMetrics.height()) + 7;
    return QSize(width, height);
}

void paint(QPainter& painter, const QStyleOptionMenuItem& item, bool iconColumn, bool mnemonics) {
    const ControlColors colors = ControlColors::of(item.palette);
    const QRectF box(item.rect);
    // Drop-down lists draw their items over a view of their own: the panel goes under each.
    painter.fillRect(box, colors.panel);
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        ControlPaint::separator(painter, box.adjusted(padding, 0, -padding, 0), Qt::Horizontal, colors);
        return;
    }
    if (item.menuItemType == QStyleOptionMenuItem::EmptyArea) return;
    const bool enabled = item.state & QStyle::State_Enabled;
    // A disabled item stays without highlight even while it is the selected one.
    const bool highlighted = enabled && (item.state & QStyle::State_Selected);
    if (highlighted) ControlPaint::menuHighlight(painter, box, colors);
    const QColor ink = highlighted ? colors.onAccent : enabled ? colors.primary : colors.secondary;
    const QColor quiet = highlighted ? colors.onAccent : colors.secondary;

    double left = box.left() + padding;
    if (hasCheckColumn(item)) {
        if (item.checked) {
            const QRectF mark(left, box.center().y() - 5, 10, 10);
            ControlPaint::checkMark(painter, mark, ink, 1.6);
        }
        left += checkColumn;
    }
    const int iconWidth = iconColumnWidth(item, iconColumn);
    // Without an icon the column may be 0 wide, which would make the side negative. With a column
    // of 22 and an item 24 high, the side is min(16, 20) = 16.
    if (!item.icon.isNull()) {
        const int side = std::min(iconWidth - iconGap, item.rect.height() - 4);
        const QRect iconBox(static_cast<int>(left), item.rect.center().y() - side / 2, side, side);
        item.icon.paint(&painter, iconBox, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    left += iconWidth;
    double right = box.right() - padding;
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        ControlPaint::chevron(painter, QRectF(right - 8, box.top(), 8, box.height()), Qt::RightArrow, 8, ink);
        // The shortcut ends before the arrow, in the room that the size added for it.
        right -= arrowColumn;
    }

    // Both flags take the ampersands out of the text; they differ only in the underline.
    const int flags = int(Qt::AlignVCenter) | int(Qt::TextSingleLine) |
                      int(mnemonics ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
    painter.save();
    painter.setFont(item.font);
    const QString shortcut = item.text.section(QLatin1Char('\t'), 1);
    if (!shortcut.isEmpty()) {
        painter.setPen(quiet);
        painter.drawText(QRectF(left, box.top(), right - left, box.height()), flags | int(Qt::AlignRight),
                         shortcut);
    }
    painter.setPen(ink);
    painter.drawText(QRectF(left, box.top(), right - left, box.height()), flags | int(Qt::AlignLeft),
                     item.text.section(QLatin1Char('\t'), 0, 0));
    painter.restore();
}

}  // namespace halvex::MenuItemLook
