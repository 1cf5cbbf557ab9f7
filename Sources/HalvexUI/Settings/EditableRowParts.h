#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QPushButton;
class QToolButton;
class QWidget;

namespace halvex {

/// The system symbol `name` as an icon `points` high in `color`; an empty icon
/// when the catalogue has no such symbol.
QIcon symbolIcon(const QString& name, double points, const QColor& color);

/// The borderless, destructive "trash" button of a list row that removes it at once.
QToolButton* trashButton();

/// A push button with `title` and the leading symbol `symbol`.
QPushButton* symbolPushButton(const QString& title, const QString& symbol);

/// Draws `row` at 60 % opacity while it is switched off; its controls stay usable.
void setDimmed(QWidget& row, bool dimmed);

}  // namespace halvex
