/*
 * Draws a battery with its level, an optional limit and a bolt or thermometer over it, and
 * animates changes of level. setState stores the new state at once, while on a visible glyph an
 * animation moves shown_ towards the new percentage and repaints at each step. Painting takes the
 * badge and limit from the state, but the fill's width and colour from shown_. The body is built
 * in a layer of its own, so that the badge can be cut out of it before being drawn on top.
 */
#include "HalvexUI/Views/BatteryGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/BoltPath.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SymbolCatalogue.h"
#include "HalvexUI/Drawing/TransparencyLayer.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/BatteryGlyphGeometry.h"

namespace halvex {
namespace {

/// The bolt or the thermometer, centred on the body, as one outline.
QPainterPath statusPath(const BatteryGlyph::State& state, const QRectF& body) {
    const double h = body.height();
    // Warmth wins over charging when both hold. Without the symbol the path is empty, and nothing
    // is cut out or drawn.
    if (state.warm) {
        const auto symbol = SymbolCatalogue::symbol("thermometer.medium", 0.44 * h, FontWeight::bold);
        if (!symbol) return {};
        return symbol->path.translated(body.center() -
                                       QPointF(symbol->size.width() / 2, symbol->size.height() / 2));
    }
    // A body 20 high gives a bolt 11.2 high and about 5.5 wide. The order of the product keeps it
    // in doubles; 128 / 262 alone would be integer division and give 0.
    const double boltHeight = 0.56 * h, boltWidth = boltHeight * 128 / 262;
    return boltPath(
        QRectF(body.center().x() - boltWidth / 2, body.center().y() - boltHeight / 2, boltWidth, boltHeight));
}

QPainterPath rightRounded(const QRectF& rect, double radius) {
    // Square on the left, rounded on the right, traced directly: joining a rounded
    // rectangle with a plain one can lose the whole shape when their edges coincide.
    const double r = std::max(std::min({radius, rect.width() / 2, rect.height() / 2}), 0.0);
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.right() - r, rect.top());
    // Qt counts angles counterclockwise from three o'clock, so a sweep of -90 from 90 runs
    // clockwise from the top edge to the right one.
    path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - r);
    path.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(rect.bottomLeft());
    path.closeSubpath();
    return path;
}

}  // namespace

BatteryGlyph::BatteryGlyph(double width, double height, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), animation_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_->setDuration(500);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    setAccessibleName(accessibleText(0));
}

QString BatteryGlyph::accessibleText(int percentage) {
    return QStringLiteral("Battery %1 percent").arg(percentage);
}

void BatteryGlyph::setState(const State& state) {
    if (state == state_) return;
    // Read before state_ is overwritten, to tell a change of level from a change of the other
    // fields.
    const int before = state_.percentage;
    state_ = state;
    updateAccessibleName(*this, accessibleText(state.percentage));
    if (before != state.percentage && isVisible()) {
        animation_->stop();
        // Starts from the level on screen, not from the former target: if 90 arrives while a run
        // from 40 to 80 has reached 60, the fill goes on from 60.
        animation_->setStartValue(shown_);
        animation_->setEndValue(static_cast<double>(state.percentage));
        animation_->start();
    } else if (before != state.percentage) {
        shown_ = state.percentage;
    }
    // Needed even when the level stays the same, since charging, warmth and the limit are drawn
    // straight from the state.
    update();
}

QSize BatteryGlyph::sizeHint() const {
    // Measured without level or limit, so the hint stays the same whatever the state.
    const QSizeF size = BatteryGlyphGeometry::make(0, std::nullopt, width_, height_).size;
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

void BatteryGlyph::paint(QPainter& painter, QPointF origin, const State& state, double shownPercentage,
                         double width, double height, const QColor& primary) {
    const auto g = BatteryGlyphGeometry::make(shownPercentage, state.limit, width, height);
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool badge = state.charging || state.warm;
    const QPainterPath status = badge ? statusPath(state, g.body) : QPainterPath();
    {
        // The enclosing block ends the layer before the nub and badge are painted. Erasing
        // directly on the caller's painter would also remove what lies behind the glyph.
        TransparencyLayer layer(painter);
        QPainter& p = layer.painter();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        const QRectF inside = g.body.adjusted(g.outline / 2, g.outline / 2, -g.outline / 2, -g.outline / 2);
        outline.addRoundedRect(inside, g.corner - g.outline / 2, g.corner - g.outline / 2);
        p.strokePath(outline, QPen(scaledAlpha(primary, 0.32), g.outline));

        p.save();
        // Rounds the left corners of the fill, which are square in its own path.
        QPainterPath clip;
        clip.addRoundedRect(g.interior, g.interiorRadius, g.interiorRadius);
        p.setClipPath(clip);
        const QRectF& in = g.interior;
        p.fillRect(QRectF(in.left(), in.top(), g.rangeWidth, in.height()), scaledAlpha(primary, 0.08));
        if (g.fillWidth > 0) {
            // The level is rounded for the colour only: 19.6 is coloured as 20 while the width
            // keeps the fraction.
            p.fillPath(
                rightRounded(QRectF(in.left(), in.top(), g.fillWidth, in.height()), 0.6 * g.halo),
                // The colour follows the level as it is drawn, so it changes where the fill passes a
                // threshold.
                Palette::level(static_cast<int>(std::lround(shownPercentage)), state.charging, state.warm));
        }
        if (g.mark) p.fillRect(*g.mark, scaledAlpha(primary, 0.7));
        p.restore();

        if (badge) {
            // The knock-out erases the symbol and a band `halo` wide around it.
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            if (state.warm) {
                // Erases copies of the symbol shifted by `halo` in 16 directions, 22.5 degrees
                // apart; step 4, at 90 degrees, moves it straight down.
                for (int i = 0; i < 16; ++i) {
                    const double angle = i * M_PI / 8;
                    p.fillPath(status.translated(g.halo * std::cos(angle), g.halo * std::sin(angle)),
                               Qt::black);
                }
            } else {
                p.fillPath(status, Qt::black);
                // Half of the pen falls outside the outline, hence the doubled width: a halo of
                // 1.5 takes a pen of 3.
                p.strokePath(status, QPen(Qt::black, 2 * g.halo, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            }
        }
    }
    // Painted outside the layer, where the knock-out cannot reach it.
    painter.fillPath(rightRounded(g.nub, 0.7 * g.nubWidth), scaledAlpha(primary, 0.32));
    // Comes last, to fill the middle of the gap cut for it.
    if (badge) painter.fillPath(status, primary);
    painter.restore();
}

void BatteryGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(0, 0), state_, shown_, width_, height_, primaryColor(appearanceOf(*this)));
}

}  // namespace halvex
