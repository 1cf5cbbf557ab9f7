#include "HalvexUI/Settings/EditableRowParts.h"

#include <QGraphicsOpacityEffect>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SymbolCatalogue.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {

QIcon symbolIcon(const QString& name, double points, const QColor& color) {
    const auto symbol = SymbolCatalogue::symbol(name.toStdString(), points);
    if (!symbol) return {};
    // Drawn at twice the size, so the icon stays sharp on a dense screen.
    QPixmap pixmap = QPixmap::fromImage(symbol->image(color, 2.0));
    return QIcon(pixmap);
}

QToolButton* trashButton() {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(QStringLiteral("trash"), 13, Palette::red()));
    button->setAccessibleName(QStringLiteral("Delete"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* symbolPushButton(const QString& title, const QString& symbol) {
    auto* button = new PillButton(title, PillButton::Role::bordered);
    button->setSymbol(symbol);
    return button;
}

void setDimmed(QWidget& row, bool dimmed) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row.graphicsEffect());
    if (!dimmed) {
        // No effect at full opacity: it would only cost an off-screen pass per paint.
        if (effect) row.setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&row);
        row.setGraphicsEffect(effect);
    }
    effect->setOpacity(0.6);
}

}  // namespace halvex
