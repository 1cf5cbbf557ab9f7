/*
 * Shows a usage history as a sparkline under a line of text. setInput reduces the history, metric
 * and limit to a scale, and painting reads only that scale, so a repaint never goes back to the
 * samples. Before the first setInput, a default scale is painted.
 */
#include "HalvexUI/Energy/UsageChart.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Charts/Sparkline.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double gap = 2;

QFont headerFont() {
    return SystemFont::font(9);
}

}  // namespace

UsageChart::UsageChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends only on the header font and constants, never on the input, so fixing it
    // once is enough.
    setFixedHeight(sizeHint().height());
}

void UsageChart::setInput(const std::vector<ProcessUsage::Sample>& history, ProcessSort sort,
                          const std::optional<ActiveLimit>& limit) {
    scale_ = UsageScale::make(history, sort, limit);
    update();
}

double UsageChart::headerHeight() const {
    return std::ceil(lineHeight(headerFont()));
}

QSize UsageChart::sizeHint() const {
    // The width of 200 is only a preference, since the horizontal policy lets the chart expand.
    return QSize(200, int(std::ceil(headerHeight() + gap + chartHeight)));
}

QRectF UsageChart::chartFrame() const {
    // Half the line width inside, so the curve at the top and bottom is not cut.
    return QRectF(0.75, headerHeight() + gap + 0.75, width() - 1.5, chartHeight - 1.5);
}

void UsageChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor secondary = secondaryColor(appearanceOf(*this));
    const QFont font = headerFont();
    const QRectF header(0, 0, width(), headerHeight());
    // Caption and peak share one rectangle and are aligned to its opposite ends.
    drawText(painter, header, font, secondary, QString::fromStdString(scale_.caption),
             Qt::AlignLeft | Qt::AlignVCenter);
    drawText(painter, header, font, secondary, QString::fromStdString(scale_.peakText),
             Qt::AlignRight | Qt::AlignVCenter);
    paintSparkline(painter, chartFrame(), scale_, {Palette::warm(), Palette::blue()});
}

}  // namespace halvex
