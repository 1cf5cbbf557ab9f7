#pragma once

#include <QSizeF>
#include <QWidget>

namespace halvex {

/// The brand mark: a green shield inside a tinted one, outlined in the text
/// colour, with a white bolt on it. Hidden from accessibility.
class BrandMark final : public QWidget {
    Q_OBJECT

public:
    explicit BrandMark(double height, QWidget* parent = nullptr);

    /// The measures of a mark `height` high.
    struct Metrics {
        double outline;  ///< width of the shield's outline
        double inner;    ///< height of the shield inside the outline
        double bolt;     ///< height of the bolt
        QSizeF size;     ///< the whole mark
    };
    static Metrics metrics(double height);
    static void paint(QPainter& painter, QPointF origin, double height, const QColor& primary,
                      const QColor& text);
    /// The application's icon: the mark centred in a `side` square, in the colours of
    /// `palette`, sharp at `ratio` device pixels per point.
    static QPixmap icon(int side, const QPalette& palette, double ratio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double height_;
};

}  // namespace halvex
