/*
 * Builds the card's widget tree once and then fills it from one health value. The constructor ends
 * by sending the default value through the same set() that later callers use, so the ring, the
 * condition and the bars have a state before the first real figures come. set() keeps a copy for
 * health() and passes each part to its child; barFill() picks the palette colour of a bar on the
 * way.
 */
#include "HalvexUI/Analytics/HealthCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "HalvexUI/Analytics/CardBar.h"
#include "HalvexUI/Analytics/HealthGauge.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/Surface.h"

namespace halvex {
namespace {

/// The ring's tint without a health figure: the system gray.
QColor systemGray() {
    return QColor(142, 142, 147);
}

// A bar without a value is hidden and keeps its last title, figure and fill until the next value
// shows it again.
void showBar(CardBar& widget, const std::optional<AnalyticsCards::Bar>& bar) {
    widget.setVisible(bar.has_value());
    if (bar) {
        widget.set(QString::fromStdString(bar->title), QString::fromStdString(bar->value), bar->fraction,
                   barFill(*bar));
    }
}

}  // namespace

QColor barFill(const AnalyticsCards::Bar& bar) {
    switch (bar.fill) {
        case AnalyticsCards::Fill::health:
            return Palette::health(bar.fillValue);
        case AnalyticsCards::Fill::limit:
            return Palette::limit();
        case AnalyticsCards::Fill::low:
            return Palette::low();
    }
    // Reached when the fill matches none of the cases above, which all return.
    return Palette::limit();
}

HealthCard::HealthCard(QWidget* parent)
    : QWidget(parent),
      gauge_(new HealthGauge),
      condition_(new TextLine(SystemFont::font(10.5), TextLine::Tone::secondary)),
      capacity_(new CardBar),
      cycles_(new CardBar) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(gauge_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new TextLine(SystemFont::font(12, FontWeight::semibold));
    title->setPlain(QStringLiteral("Health"));
    header->addWidget(title);
    header->addStretch(1);
    condition_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(condition_);
    column->addLayout(header);
    column->addWidget(capacity_);
    column->addWidget(cycles_);
    // The column belongs to no widget until this call, which makes content the parent of the
    // title, the condition and both bars.
    row->addLayout(column, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Surface(12, 14, content));
    set(health_);
}

void HealthCard::set(const AnalyticsCards::Health& health) {
    health_ = health;
    // The test is for presence, so a tint of zero still takes its colour from the palette.
    const QColor tint = health.tint ? Palette::health(*health.tint) : systemGray();
    gauge_->set(health.ring, QString::fromStdString(health.centre), tint);
    condition_->setPlain(QString::fromStdString(health.condition));
    showBar(*capacity_, health.capacity);
    showBar(*cycles_, health.cycles);
}

}  // namespace halvex
