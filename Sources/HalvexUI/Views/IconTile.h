#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvex {

/// A square tile in `tint` with rounded corners (radius 0.27 of its side)
/// carrying a white symbol at half its side.
class IconTile final : public QWidget {
    Q_OBJECT

public:
    IconTile(QString systemName, QColor tint, double size, QWidget* parent = nullptr);

    void setSymbol(const QString& systemName);
    void setTint(const QColor& tint);
    double side() const { return size_; }
    double cornerRadius() const { return cornerRadius(size_); }
    double symbolPoints() const { return symbolPoints(size_); }

    static double cornerRadius(double size) { return size * 0.27; }
    static double symbolPoints(double size) { return size * 0.5; }
    /// Draws a tile filling `rect` (a square), for views that paint their rows.
    static void paint(QPainter& painter, const QRectF& rect, const QString& systemName, const QColor& tint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString systemName_;
    QColor tint_;
    double size_;
};

}  // namespace halvex
