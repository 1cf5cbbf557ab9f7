#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvex {

/// A short text in `tint` (made readable on its capsule by readableTint) on a capsule of
/// the tint at 15 %: the visible label of the actions pane's pop-up menus.
class PillLabel final : public QWidget {
    Q_OBJECT

public:
    PillLabel(QString text, QColor tint, QWidget* parent = nullptr);

    void set(const QString& text, const QColor& tint);
    QString text() const { return text_; }
    /// Draws the whole label at `opacity` (a disabled button's label is faint).
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    /// The control this label is the face of: the label shows its keyboard focus ring.
    void showFocusOf(const QWidget* owner) { focusOwner_ = owner; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor tint_;
    double opacity_ = 1.0;
    const QWidget* focusOwner_ = nullptr;
};

}  // namespace halvex
