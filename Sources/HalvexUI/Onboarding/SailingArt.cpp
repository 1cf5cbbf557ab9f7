#include "HalvexUI/Onboarding/SailingArt.h"

#include <QHBoxLayout>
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
constexpr double captionPoints = 10.5;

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
        const QFont font = SystemFont::font(captionPoints);
        const std::pair<QColor, QString> entries[] = {
            {scaledAlpha(primaryColor(appearance), 0.4), QStringLiteral("Resting on charger power")},
            {Palette::green(), QStringLiteral("Charging")}};
        constexpr double capsule = 12, gap = 5, between = 18;
        double total = between;
        for (const auto& [colour, text] : entries) total += capsule + gap + textWidth(font, text);
        double x = (width() - total) / 2;
        const double mid = height() / 2.0;
        for (const auto& [colour, text] : entries) {
            fillCapsule(painter, QRectF(x, mid - 1.5, capsule, 3), colour);
            x += capsule + gap;
            const double w = textWidth(font, text);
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
    timer_->setTimerType(Qt::CoarseTimer);
    // Only this canvas is redrawn; nothing around it moves.
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double SailingChart::phase() const {
    if (!input_.animate || !clock_) return SailingChartGeometry::stillPhase;
    return SailingChartGeometry::phaseAt(clock_(), input_.loopSeconds);
}

bool SailingChart::animating() const {
    return timer_->isActive();
}

void SailingChart::updateTimer() {
    const bool run = input_.animate && clock_ && isVisible();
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

void SailingChart::paint(QPainter& painter, QSizeF size, const Input& input, double phase,
                         const QColor& primary, const QColor& secondary) {
    const SailingChartGeometry geometry = geometryOf(size, input);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPen guide(scaledAlpha(primary, 0.2), 1);
    // Qt measures dashes in line widths; the line is 1 wide.
    guide.setDashPattern({3, 4});
    painter.setPen(guide);
    for (const double y : {geometry.topY(), geometry.bottomY()})
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));

    for (const auto& segment : geometry.segments()) {
        QPen pen(segment.charging ? Palette::green() : scaledAlpha(primary, 0.4), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawLine(segment.line);
    }

    const QFont font = SystemFont::font(captionPoints, FontWeight::medium);
    const double line = lineHeight(font);
    drawText(painter, QRectF(0, 5, size.width(), line), font, secondary,
             QStringLiteral("Stop at %1%").arg(input.upper), Qt::AlignLeft | Qt::AlignTop);
    drawText(painter, QRectF(0, size.height() - 5 - line, size.width(), line), font, secondary,
             QStringLiteral("Recharge at %1%").arg(input.lower), Qt::AlignLeft | Qt::AlignBottom);

    const auto dot = geometry.dot(phase);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot.charging ? Palette::green() : primary);
    painter.drawEllipse(dot.centre, dotDiameter / 2, dotDiameter / 2);
    painter.restore();
}

void SailingChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    paint(painter, size(), input_, phase(), primaryColor(appearance), secondaryColor(appearance));
    ++frames_;
}

SailingArt::SailingArt(SailingChart::Input input, ArtClock clock, QWidget* parent)
    : QWidget(parent), chart_(new SailingChart(input, std::move(clock), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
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
