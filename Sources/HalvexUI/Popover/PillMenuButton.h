#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QMenu;

namespace halvex {

class PillLabel;

/// A plain button whose face is a `PillLabel`. With a menu, a click pops the
/// menu up under the button (a pop-up menu without an indicator); without one,
/// it is an ordinary button. Dimmed while disabled.
class PillMenuButton final : public QAbstractButton {
    Q_OBJECT

public:
    /// Takes ownership of `menu` (may be null).
    PillMenuButton(const QString& text, const QColor& tint, QMenu* menu, QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    PillLabel& label() const { return *label_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// The label draws the button's focus: it is drawn again as the focus comes and goes.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    PillLabel* label_;
    QMenu* menu_;
};

}  // namespace halvex
