/*
 * Draws a looping chart in two layers: a cached pixmap with the lines and captions, and a dot
 * painted over it. While the chart is visible and animated, a timer calls step, which marks the
 * dot's old and new places as dirty. paintEvent then restores the pixmap there, draws the dot at
 * the clock's phase and remembers its area for the next step. SailingArt stacks the chart over a
 * legend and describes the two levels in its accessible name.
 */
#include "HalvexUI/Onboarding/SailingArt.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double dotDiameter = 12;
constexpr double sailingCaptionPoints = 10.5;
/// The tint of the card the chart lies on.
constexpr double cardTint = 0.045;

// Background, dot and dirty area all take their geometry from here, so they agree on the zigzag.
// The two limits are not passed on: they change the captions, not the shape of the line.
SailingChartGeometry geometryOf(QSizeF size, const SailingChart::Input& input) {
    return SailingChartGeometry{size, input.cycles, input.driftShare};
}

/// The two legend entries side by side, centred: a short capsule of each colour and its text.
class SailingLegend final : public QWidget {
public:
    explicit SailingLegend(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(static_cast<int>(std::ceil(lineHeight(font()))) + 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = appearanceOf(*this);
        const QFont font = SystemFont::font(sailingCaptionPoints);
        const std::pair<QColor, QString> entries[] = {
            {scaledAlpha(primaryColor(appearance), 0.4), QStringLiteral("Resting on charger power")},
            {Palette::green(), QStringLiteral("Charging")}};
        constexpr double capsule = 12, gap = 5, between = 18;
        // Starts with the one gap between the two entries. With texts 130 and 50 wide the total is
        // 18 + 147 + 67 = 232, so in a width of 380 the row starts at 74 and ends at 306, leaving
        // 74 on both sides.
        double total = between;
        for (const auto& [colour, text] : entries) total += capsule + gap + textWidth(font, text);
        double x = (width() - total) / 2;
        const double mid = height() / 2.0;
        for (const auto& [colour, text] : entries) {
            fillCapsule(painter, QRectF(x, mid - 1.5, capsule, 3), colour);
            x += capsule + gap;
            const double w = textWidth(font, text);
            // The text gets one point more than its measured width; x moves on by w alone, so the
            // spacing stays exact.
            drawText(painter, QRectF(x, 0, w + 1, height()), font, secondaryColor(appearance), text,
                     Qt::AlignLeft | Qt::AlignVCenter);
            x += w + between;
        }
    }
};

}  // namespace

SailingChart::SailingChart(Input input, ArtClock clock, QWidget* parent)
    : QWidget(parent), input_(input), clock_(std::move(clock)), timer_(new QTimer(this)) {
    setFixedSize(chartSize);
    timer_->setInterval(artFrameIntervalMs);
    // A late tick does no harm to the speed: the phase comes from the clock, not from counting
    // ticks.
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &SailingChart::step);
    // Qt no longer clears the area before a paint, so paintEvent must cover every pixel of it; the
    // background pixmap does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double SailingChart::phase() const {
    // An empty clock counts as no animation. updateTimer tests the same two conditions, so no
    // timer runs for a phase that stands still.
    if (!input_.animate || !clock_) return SailingChartGeometry::stillPhase;
    return SailingChartGeometry::phaseAt(clock_(), input_.loopSeconds);
}

bool SailingChart::animating() const {
    return timer_->isActive();
}

void SailingChart::updateTimer() {
    const bool run = input_.animate && clock_ && isVisible();
    // Starting a running timer again would restart its interval, hence the check.
    if (run && !timer_->isActive()) timer_->start();
    if (!run) timer_->stop();
}

void SailingChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void SailingChart::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void SailingChart::paintBackground(QPainter& painter, QSizeF size, const Input& input, const QColor& primary,
                                   const QColor& secondary) {
    const SailingChartGeometry geometry = geometryOf(size, input);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPen guide(scaledAlpha(primary, 0.2), 1);
    // Qt measures dashes in line widths; the line is 1 wide.
    guide.setDashPattern({3, 4});
    painter.setPen(guide);
    for (const double y : {geometry.topY(), geometry.bottomY()})
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));

    // Each segment has its own colour and is drawn as a separate line; the round caps close the
    // corners where two meet.
    for (const auto& segment : geometry.segments()) {
        QPen pen(segment.charging ? Palette::green() : scaledAlpha(primary, 0.4), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawLine(segment.line);
    }

    const QFont font = SystemFont::font(sailingCaptionPoints, FontWeight::medium);
    const double line = lineHeight(font);
    drawText(painter, QRectF(0, 5, size.width(), line), font, secondary,
             QStringLiteral("Stop at %1%").arg(input.upper), Qt::AlignLeft | Qt::AlignTop);
    drawText(painter, QRectF(0, size.height() - 5 - line, size.width(), line), font, secondary,
             QStringLiteral("Recharge at %1%").arg(input.lower), Qt::AlignLeft | Qt::AlignBottom);
    painter.restore();
}

void SailingChart::paintDot(QPainter& painter, QSizeF size, const Input& input, double phase,
                            const QColor& primary) {
    const auto dot = geometryOf(size, input).dot(phase);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot.charging ? Palette::green() : primary);
    painter.drawEllipse(dot.centre, dotDiameter / 2, dotDiameter / 2);
    painter.restore();
}

void SailingChart::paint(QPainter& painter, QSizeF size, const Input& input, double phase,
                         const QColor& primary, const QColor& secondary) {
    paintBackground(painter, size, input, primary, secondary);
    paintDot(painter, size, input, phase, primary);
}

QRectF SailingChart::dotArea(double phase) const {
    const QPointF centre = geometryOf(size(), input_).dot(phase).centre;
    // Radius 6 plus 1 makes a square of 14: a dot centred at (100, 40) covers 93 to 107 across and
    // 33 to 47 down.
    const double reach = dotDiameter / 2 + 1;
    return QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
}

void SailingChart::step() {
    // Nothing but the dot moves: the rest of the canvas is left as it is.
    const QRectF next = dotArea(phase());
    // Before the first paint drawnDot_ is null and the union is just the new area. Aligning rounds
    // outwards, so pixels the dot covers in part are redrawn too.
    update(drawnDot_.united(next).toAlignedRect());
}

void SailingChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The cached pixmap holds colours of the old palette; without this a theme change would leave
    // it on screen.
    if (event->type() == QEvent::PaletteChange) background_ = QPixmap();
}

const QPixmap& SailingChart::background() {
    const double ratio = devicePixelRatioF();
    // Rebuilt when missing, when the pixel ratio changes, as on a move to another screen, or when
    // the size differs. input_ needs no check, since it stays as constructed.
    if (background_.isNull() || background_.devicePixelRatio() != ratio ||
        background_.deviceIndependentSize() != QSizeF(size())) {
        // The pixmap is sized in device pixels, 760 × 248 at a ratio of 2; setting the ratio lets
        // the drawing below keep using points.
        background_ = QPixmap((QSizeF(size()) * ratio).toSize());
        background_.setDevicePixelRatio(ratio);
        // The card's own colour, so the canvas is opaque and nothing beneath it is
        // drawn again for a frame.
        background_.fill(palette().color(QPalette::Window));
        QPainter painter(&background_);
        const Appearance appearance = appearanceOf(*this);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size())),
                         scaledAlpha(primaryColor(appearance), cardTint));
        paintBackground(painter, size(), input_, primaryColor(appearance), secondaryColor(appearance));
    }
    return background_;
}

void SailingChart::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), background());
    // Read once, so the dot drawn and the area remembered belong to the same moment.
    const double now = phase();
    paintDot(painter, size(), input_, now, primaryColor(appearanceOf(*this)));
    // A paint that left the old dot alone leaves it on screen: the next frame clears both.
    const QRectF area = dotArea(now);
    // Say the old dot spans x 93 to 107 and the new one 100 to 114. A paint of the whole chart
    // wipes the old one, and 100 to 114 is kept. A paint of x 0 to 50 alone does not, so 93 to 114
    // is kept.
    drawnDot_ = !drawnDot_.isEmpty() && !event->rect().contains(drawnDot_.toAlignedRect())
                    ? drawnDot_.united(area)
                    : area;
    // Counts every paint event, including those no timer tick caused.
    ++frames_;
}

SailingArt::SailingArt(SailingChart::Input input, ArtClock clock, QWidget* parent)
    : QWidget(parent), chart_(new SailingChart(input, std::move(clock), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Equal stretches above and below keep chart and legend centred vertically.
    column->addStretch(1);
    column->addWidget(chart_, 0, Qt::AlignHCenter);
    column->addWidget(new SailingLegend(this));
    column->addStretch(1);
    setAccessibleName(accessibleText(input.upper, input.lower));
}

QString SailingArt::accessibleText(int upper, int lower) {
    return QStringLiteral("Drift: the charge drifts from %1 to %2 percent, then charges back up")
        .arg(upper)
        .arg(lower);
}

}  // namespace halvex
