/*
 * Keeps the painted chart in a pixmap and copies it to the widget on each paint event. New chart
 * data and a palette change drop the pixmap, while a changed size or pixel ratio is noticed during
 * painting.
 */
#include "HalvexUI/Charts/HistoryChartView.h"

#include <QEvent>
#include <QPainter>

#include "HalvexUI/Charts/HistoryChartPainter.h"
#include "HalvexUI/Drawing/Appearance.h"

namespace halvex {

HistoryChartView::HistoryChartView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryChartView::setChart(HistoryChart chart) {
    chart_ = std::move(chart);
    drawn_ = QPixmap();
    update();
}

void HistoryChartView::paintEvent(QPaintEvent*) {
    const double ratio = devicePixelRatioF();
    if (drawn_.isNull() || drawn_.deviceIndependentSize() != QSizeF(size()) ||
        drawn_.devicePixelRatio() != ratio) {
        // The pixmap is sized in device pixels: at ratio 2 a widget 300 by 120 gets 600 by 240,
        // while the painter still works in widget units.
        drawn_ = QPixmap((QSizeF(size()) * ratio).toSize());
        drawn_.setDevicePixelRatio(ratio);
        drawn_.fill(Qt::transparent);
        QPainter painter(&drawn_);
        HistoryChartPainter(appearanceOf(*this)).paint(painter, QRectF(rect()), chart_);
        ++renders_;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn_);
}

void HistoryChartView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) drawn_ = QPixmap();
    QWidget::changeEvent(event);
}

}  // namespace halvex
