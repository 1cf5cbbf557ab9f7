/*
 * Shows a battery reading as three nodes joined by two lines. setSnapshot turns the reading into
 * PowerFlowFigures, and apply hands these to the child widgets when they differ from the last
 * ones. The children are made once in the constructor and reused for each reading. Tints travel as
 * FlowTint values and become real colours through colorOf.
 */
#include "HalvexUI/Views/PowerFlowView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/AdaptiveColor.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/FlowLine.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double nodeWidth = 60, badge = 26, nodeSpacing = 3;

QFont flowValueFont() {
    return SystemFont::font(11, FontWeight::semibold);
}

QFont flowTitleFont() {
    return SystemFont::font(9);
}

}  // namespace

AdaptiveColor PowerFlowView::colorOf(FlowTint tint) {
    switch (tint) {
        case FlowTint::blue:
            return Palette::blue();
        case FlowTint::green:
            return Palette::green();
        case FlowTint::orange:
            return Palette::orange();
        case FlowTint::primary:
            return AdaptiveColor::primary();
        case FlowTint::secondary:
            return AdaptiveColor::secondary();
    }
    // Reached just for a value outside the enum, as each named tint returns above.
    return {};
}

PowerFlowView::PowerFlowView(QWidget* parent, std::function<double()> now) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Nodes have a fixed width and no stretch, so the lines take the rest: at a width of 400 the
    // three nodes use 180 and leave 220 to the two lines' equal stretch.
    for (int i = 0; i < 3; ++i) {
        nodes_[i] = new PowerFlowNode(this);
        layout->addWidget(nodes_[i], 0, Qt::AlignVCenter);
        if (i < 2) {
            lines_[i] = new FlowLine(this, now);
            layout->addWidget(lines_[i], 1, Qt::AlignVCenter);
        }
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // FlowNode gives its symbol and tint no defaults, so figures_ needs a value before setSnapshot
    // compares with it. Applying it now also matters because a first reading with equal figures
    // would return early and leave the nodes blank.
    figures_ = PowerFlowFigures::from(BatterySnapshot{});
    apply();
}

void PowerFlowView::setSnapshot(const BatterySnapshot& snapshot, bool adapterCut) {
    adapterCut_ = adapterCut;
    const PowerFlowFigures figures = PowerFlowFigures::from(snapshot);
    // Figures are compared as shown, not as measured: a system power going from 12.3 to 12.4 W
    // stays "12 W" and by itself causes no update.
    if (figures == figures_) return;
    figures_ = figures;
    apply();
}

// The order is that of the row: line i joins node i to node i + 1.
void PowerFlowView::apply() {
    nodes_[0]->setNode(figures_.adapter);
    nodes_[1]->setNode(figures_.system);
    nodes_[2]->setNode(figures_.battery);
    const FlowLink* links[2] = {&figures_.adapterToSystem, &figures_.systemToBattery};
    for (int i = 0; i < 2; ++i) {
        lines_[i]->setLine(links[i]->active, links[i]->reversed, colorOf(links[i]->color));
    }
}

PowerFlowNode::PowerFlowNode(QWidget* parent) : QWidget(parent) {
    // The height adds up the same parts that paintEvent stacks: with text lines of 14 and 11 it is
    // 26 + 3 + 14 + 3 + 11 = 57.
    setFixedSize(static_cast<int>(nodeWidth),
                 static_cast<int>(std::ceil(badge + nodeSpacing + lineHeight(flowValueFont()) + nodeSpacing +
                                            lineHeight(flowTitleFont()))));
}

void PowerFlowNode::setNode(const FlowNode& node) {
    if (node == node_) return;
    // The symbol is kept as a bare pointer, so it must point to text that outlives this node, as
    // the string literals from PowerFlowFigures::from do.
    node_ = node;
    updateAccessibleName(*this, node_.title + QLatin1Char(' ') + node_.value);
    update();
}

void PowerFlowNode::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Resolved at each paint, so the node takes the colour that fits its appearance at that
    // moment.
    const QColor tint = PowerFlowView::colorOf(node_.tint).in(*this);
    const QRectF circle((width() - badge) / 2, 0, badge, badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scaledAlpha(tint, 0.13));
    painter.drawEllipse(circle);
    drawSymbol(painter, node_.symbol, 11, FontWeight::semibold, circle, tint);
    const double valueTop = badge + nodeSpacing;
    // The figure in the node's tint, as deep as it must be to read.
    drawText(painter, QRectF(0, valueTop, width(), lineHeight(flowValueFont())), flowValueFont(),
             readableTint(tint, 0, appearanceOf(*this)), node_.value, Qt::AlignHCenter | Qt::AlignVCenter);
    const double titleTop = valueTop + lineHeight(flowValueFont()) + nodeSpacing;
    drawText(painter, QRectF(0, titleTop, width(), lineHeight(flowTitleFont())), flowTitleFont(),
             secondaryColor(appearanceOf(*this)), node_.title, Qt::AlignHCenter | Qt::AlignVCenter);
}

}  // namespace halvex
