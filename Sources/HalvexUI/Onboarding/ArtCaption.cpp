/*
 * Measures and paints one line of text runs, each with its own font and tone. setRuns stores the
 * runs; the size hint and the painting then add up the same text widths and gap separately, so a
 * change to the measuring or the gap has to reach both.
 */
#include "HalvexUI/Onboarding/ArtCaption.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double spacing = 6;

}  // namespace

ArtCaption::ArtCaption(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ArtCaption::setRuns(std::vector<Run> runs) {
    if (runs == runs_) return;
    runs_ = std::move(runs);
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString ArtCaption::text() const {
    QStringList parts;
    for (const Run& run : runs_) parts << run.text;
    return parts.join(QLatin1Char(' '));
}

QSize ArtCaption::sizeHint() const {
    double width = 0;
    double height = 0;
    for (const Run& run : runs_) {
        width += textWidth(run.font, run.text) + spacing;
        height = std::max(height, lineHeight(run.font));
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void ArtCaption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    // Starts one gap below zero because the loop adds a gap after each run, the last one included:
    // runs 40, 10 and 50 wide give 112, so in a widget 200 wide the first run starts at 44.
    double total = -spacing;
    for (const Run& run : runs_) total += textWidth(run.font, run.text) + spacing;
    double x = (width() - total) / 2;
    for (const Run& run : runs_) {
        const QColor colour = run.tone == Tone::primary     ? primaryColor(appearance)
                              : run.tone == Tone::secondary ? secondaryColor(appearance)
                                                            : scaledAlpha(primaryColor(appearance), 0.26);
        const double w = textWidth(run.font, run.text);
        drawText(painter, QRectF(x, 0, w + 1, height()), run.font, colour, run.text,
                 Qt::AlignLeft | Qt::AlignVCenter);
        x += w + spacing;
    }
}

}  // namespace halvex
