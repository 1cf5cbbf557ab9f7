#pragma once

#include <QAbstractButton>

#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Views/StatefulButton.h"

namespace halvex {

/// A pill button whose look follows the row's state: its tint and prominence
/// change in place, and it may carry a symbol before its text and a small
/// chevron after it (turned over while what it opens is open). Drawn as
/// `PillButton` draws, on one line at its natural size. With its chevron it is read as
/// the opener of what it opens, expanded while that is open.
class ActionPill final : public QAbstractButton, public StatefulButton {
    Q_OBJECT

public:
    /// `tint` is resolved in the appearance the pill is drawn in.
    ActionPill(const QString& text, AdaptiveColor tint, QWidget* parent = nullptr);

    void setProminent(bool prominent);
    bool prominent() const { return prominent_; }
    /// A catalogue symbol before the text; empty for none.
    void setSymbol(const QString& symbol);
    /// Shows the chevron, pointing up when `turned`.
    void setChevron(bool shown, bool turned);
    bool chevronTurned() const { return turned_; }
    /// Sets the text and resizes when it changed.
    void setLabel(const QString& text);

    QSize sizeHint() const override;

    Trait accessibleTrait() const override { return chevron_ ? Trait::disclosure : Trait::plain; }
    bool accessibleOn() const override { return chevron_ && turned_; }
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor tint_;
    bool prominent_ = false;
    QString symbol_;
    bool chevron_ = false;
    bool turned_ = false;
};

}  // namespace halvex
