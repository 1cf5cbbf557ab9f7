#pragma once

#include <QString>
#include <QWidget>

namespace halvex {

/// The small capsule that floats over a control while it is dragged and shows
/// the value under the pointer. It sits in the control's window, over
/// everything, and takes no layout space.
class DragBubble final : public QWidget {
    Q_OBJECT

public:
    explicit DragBubble(QWidget* parent);

    /// Shows `text` centred over `anchor` (in the parent's coordinates), its top edge `above` points higher.
    void showAt(const QString& text, const QRectF& anchor, double above);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace halvex
