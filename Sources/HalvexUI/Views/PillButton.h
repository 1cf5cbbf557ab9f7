#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>

#include "HalvexUI/Drawing/Appearance.h"

namespace halvex {

/// A capsule button with a short text: the one push button of every window.
/// Prominent: filled with `tint`, white text. Otherwise: text in the tint, made readable on
/// its pill (readableTint), on the tint at 13 % (22 % while pressed). The whole button dims to 80 % while
/// pressed. Disabled, any role is drawn grey and faint. It takes the keyboard focus only by Tab, so a click
/// leaves the window's keys where they were, and shows the kit's focus ring while the keyboard has put the
/// focus there.
class PillButton final : public QPushButton {
    Q_OBJECT

public:
    /// The roles of the windows' buttons: bordered (the primary colour's faint fill),
    /// prominent (the accent, filled), plain (its text alone, in the accent) and
    /// destructive (red).
    enum class Role { bordered, prominent, plain, destructive };

    PillButton(const QString& text, QColor tint, bool prominent, QWidget* parent = nullptr);
    PillButton(const QString& text, Role role, QWidget* parent = nullptr);

    Role role() const { return role_; }
    /// Changes the role in place, for a button whose meaning follows the model. A
    /// destructive button is never a dialog's default: Return presses it only while it has
    /// the focus.
    void setRole(Role role);
    /// A catalogue symbol drawn before the text; empty for none.
    void setSymbol(const QString& symbol);

    /// What a pill button draws in a state.
    struct Look {
        QColor fill;
        QColor text;
        double opacity;
    };
    static Look look(const QColor& tint, bool prominent, bool pressed, Appearance appearance);
    /// The look of a disabled button of any role: the primary colour's faint fill and
    /// the secondary text colour, at half opacity.
    static Look disabledLook(const QColor& primary, const QColor& secondary);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    /// The whole capsule answers, whatever margins the widget style keeps for its own buttons.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    /// A destructive role gives up the dialog's default.
    void keepOffReturn();

    QColor tint_;
    bool prominent_;
    Role role_;
    QString symbol_;
};

/// A round button with a symbol: a 26 × 26 circle, faint while hovered,
/// stronger while pressed; the symbol is primary while hovered, else secondary.
class IconButton final : public QAbstractButton {
    Q_OBJECT

public:
    /// `symbol` names a catalogue symbol; `accessibleText` says what it does.
    IconButton(QString symbol, const QString& accessibleText, QWidget* parent = nullptr);

    bool hovering() const { return hovering_; }
    /// The circle's opacity of the primary colour: 0.14 pressed, 0.08 hovered, 0 otherwise.
    static double fillOpacity(bool pressed, bool hovering);

    QSize sizeHint() const override { return QSize(26, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString symbol_;
    bool hovering_ = false;
};

}  // namespace halvex
