#pragma once

#include <QWidget>

namespace halvex {

/// The status toast: a short text on a capsule of the window's material with a
/// hairline edge. Its parent places it.
class ToastBubble final : public QWidget {
    Q_OBJECT

public:
    explicit ToastBubble(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace halvex
