#pragma once

#include <QAbstractButton>
#include <QColor>

namespace halvex {

/// A capsule button with a short text. Prominent: filled with `tint`, white
/// text. Otherwise: `tint` text on the tint at 13 % (22 % while pressed).
/// The whole button dims to 80 % while pressed.
class PillButton final : public QAbstractButton {
    Q_OBJECT

public:
    PillButton(const QString& text, QColor tint, bool prominent, QWidget* parent = nullptr);

    /// What a pill button draws in a state.
    struct Look {
        QColor fill;
        QColor text;
        double opacity;
    };
    static Look look(const QColor& tint, bool prominent, bool pressed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
    bool prominent_;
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
