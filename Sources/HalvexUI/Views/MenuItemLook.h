#pragma once

#include <QSize>

class QPainter;
class QStyleOptionMenuItem;

namespace halvex {

/// The items of menus and of drop-down lists' popups: the text from the panel's edge, a
/// column for check marks only where an item can be checked and for icons only where an
/// item has one, the highlighted item on the accent with a rounded corner.
namespace MenuItemLook {

/// Horizontal padding inside an item, on both sides.
inline constexpr int padding = 9;
/// The width of the check mark column, where the menu has one.
inline constexpr int checkColumn = 18;

/// The size of an item whose text measures `contents`.
QSize size(const QStyleOptionMenuItem& item, const QSize& contents, bool iconColumn);
/// Paints `item` over its rectangle; `iconColumn` when the menu keeps a column for icons,
/// `mnemonics` when the shortcut letters are underlined.
void paint(QPainter& painter, const QStyleOptionMenuItem& item, bool iconColumn, bool mnemonics);

}  // namespace MenuItemLook
}  // namespace halvex
