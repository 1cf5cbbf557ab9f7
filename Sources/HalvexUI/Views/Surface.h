#pragma once

#include <QWidget>

namespace halvex {

/// A card: its content padded by `padding`, taking the whole width offered, on
/// a faint rounded rectangle of corner radius `radius` with a hairline edge.
class Surface final : public QWidget {
    Q_OBJECT

public:
    /// Takes ownership of `content`.
    Surface(double padding, double radius, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    /// Draws the card's background and edge over `rect`.
    static void paintCard(QPainter& painter, const QRectF& rect, double radius, const QColor& primary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QWidget* content_;
};

}  // namespace halvex
