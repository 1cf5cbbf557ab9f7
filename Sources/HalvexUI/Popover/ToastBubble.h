#pragma once

#include <QWidget>

namespace halvex {

/// The status toast: a short text on a capsule of the window's material with a
/// hairline edge. A text wider than the room its parent gives wraps onto more
/// lines, the capsule's ends keeping their round. Its parent places it.
class ToastBubble final : public QWidget {
    Q_OBJECT

public:
    explicit ToastBubble(QWidget* parent = nullptr);

    void setText(const QString& text);
    /// The widest the toast may be; 0 (the default) sets no limit.
    void setAvailableWidth(int width);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The text's box inside the bubble for a bubble `width` wide.
    QRectF textBox(double width) const;

    QString text_;
    int availableWidth_ = 0;
};

}  // namespace halvex
