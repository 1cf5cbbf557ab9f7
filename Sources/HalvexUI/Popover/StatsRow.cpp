/*
 * Lays out four figures with dividers between them on one card that acts as a single button. New
 * stats are turned into texts and colours by cell index, and the accessors read them back by the
 * same index. The click callback runs on release, not on press.
 */
#include "HalvexUI/Popover/StatsRow.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Popover/StatCell.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/Surface.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {
namespace {

/// The upright hairline between two cells.
class CellDivider final : public QWidget {
public:
    CellDivider() {
        setFixedSize(1, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0.25, 0, 0.5, 22), scaledAlpha(primaryColor(appearanceOf(*this)), 0.08));
    }
};

}  // namespace

StatsRow::StatsRow(std::function<void()> openAnalytics, QWidget* parent)
    : QWidget(parent), openAnalytics_(std::move(openAnalytics)) {
    auto* inner = new QWidget;
    // Takes the cells and dividers out of mouse handling together, so that a click on a figure
    // counts as a click on the row.
    inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) row->addWidget(new CellDivider, 0, Qt::AlignVCenter);
        cells_[i] = new StatCell;
        row->addWidget(cells_[i], 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Surface(9, 14, inner));
    setToolTipText(*this, QStringLiteral("Open analytics"));
    setCursor(Qt::PointingHandCursor);
    // Fills the cells from empty stats, so that fixed labels such as "Cycles" are there before the
    // first real figures.
    setStats({}, std::nullopt);
}

void StatsRow::setStats(const HomeStatus::Stats& stats, std::optional<double> healthValue) {
    stats_ = stats;
    // This order fixes the indices used below and by the accessors: 0 health, 1 cycles, 2
    // temperature, 3 power.
    const QString texts[4][2] = {{stats.health, stats.healthLabel},
                                 {stats.cycles, QStringLiteral("Cycles")},
                                 {stats.temperature, QStringLiteral("Temp")},
                                 {stats.power, stats.powerLabel}};
    // Cleared first, or the temperature would stay orange after the battery is no longer hot.
    colors_ = {};
    if (healthValue) colors_[0] = Palette::health(*healthValue);
    if (stats.hot) colors_[2] = Palette::orange();
    for (int i = 0; i < 4; ++i) cells_[i]->set(texts[i][0], texts[i][1], colors_[i]);
}

// An index outside 0…3 throws std::out_of_range, through at().
QString StatsRow::value(int index) const {
    return cells_.at(index)->value().text();
}

QString StatsRow::label(int index) const {
    return cells_.at(index)->label().text();
}

std::optional<QColor> StatsRow::valueColor(int index) const {
    return colors_.at(index);
}

void StatsRow::mousePressEvent(QMouseEvent* event) {
    // An accepted left press brings the matching release here; a press of another button is left
    // to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void StatsRow::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the row cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && openAnalytics_) {
        openAnalytics_();
    }
}

}  // namespace halvex
