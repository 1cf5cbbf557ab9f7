#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "HalvexUI/Views/AccessibleElement.h"

namespace halvex {

class IconTile;
class RowText;

/// A row of the actions pane: icon tile, a title over a one-line detail, and a
/// trailing control the caller supplies, which handles its own input. The row
/// has no action or hover of its own.
class ActionRow final : public QWidget {
    Q_OBJECT

public:
    /// Takes ownership of `trailing` (may be null).
    ActionRow(const QString& icon, const QColor& tint, const QString& title, const QString& detail,
              QWidget* trailing, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& detail);
    void setTile(const QString& icon, const QColor& tint);
    QWidget* trailing() const { return trailing_; }
    /// The detail as drawn in the row's current width (cut with an ellipsis when too long).
    QString shownDetail() const;

private:
    void describeTrailing(const QString& detail);

    IconTile* tile_;
    RowText* text_;
    QWidget* trailing_;
};

/// A title over a detail line cut to the width offered, both plain text; read whole, as one
/// text, however it is cut.
class RowText final : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    RowText(QString title, QString detail, QWidget* parent = nullptr);

    void set(const QString& title, const QString& detail);
    QString shownDetail() const;
    /// Whether the title or the detail is cut at the current width; the whole
    /// texts are then the tooltip.
    bool cut() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshToolTip();

    QString title_;
    QString detail_;
};

}  // namespace halvex
