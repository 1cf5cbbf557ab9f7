/*
 * Paints a row of steps with a badge, a title and connecting lines, all derived from a list of
 * steps and an optional current phase. Setting the phase only stores it and schedules a repaint;
 * painting then asks stateFor() for each step's state and columnWidth() for its place. The
 * position of a step in the list decides whether it counts as done, so the list must be in the
 * order in which the phases run.
 */
#include "HalvexUI/Settings/CalibrationSteps.h"

#include <QPainter>
#include <algorithm>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double kPad = 6;
constexpr double kGap = 6;
// The height reserves this many title lines for every step, whether or not its title wraps.
constexpr int kTitleLines = 2;

QFont titleFont(bool current) {
    return SystemFont::font(11, current ? FontWeight::semibold : FontWeight::regular);
}

}  // namespace

CalibrationSteps::CalibrationSteps(std::optional<CalibrationPhase> current, std::vector<Step> steps,
                                   QWidget* parent)
    : QWidget(parent), current_(current), steps_(std::move(steps)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<CalibrationSteps::Step> CalibrationSteps::cycle() {
    return {{CalibrationPhase::charging, QStringLiteral("bolt.fill"), QStringLiteral("Charge to 100%")},
            {CalibrationPhase::holding, QStringLiteral("pause.fill"), QStringLiteral("Hold for one hour")},
            {CalibrationPhase::discharging, QStringLiteral("arrow.down"), QStringLiteral("Discharge to 10%")},
            {CalibrationPhase::restoring, QStringLiteral("checkmark"), QStringLiteral("Restore your limit")}};
}

// An unchanged phase returns early, so frequent refreshes cause no needless repaint.
void CalibrationSteps::setCurrent(std::optional<CalibrationPhase> current) {
    if (current == current_) return;
    current_ = current;
    update();
}

// Compares positions in the list, not phase values. With discharging current in cycle(), its index
// is 2: steps 0 and 1 are done, 2 is in progress and 3 is pending.
int CalibrationSteps::stateFor(int index) const {
    if (!current_) return pending;
    const auto found = std::find_if(steps_.begin(), steps_.end(), [this](const Step& step) {
        return rawValue(step.phase) == rawValue(*current_);
    });
    // A phase that is not in the list leaves every step pending, just as no phase does.
    if (found == steps_.end()) return pending;
    const int at = static_cast<int>(found - steps_.begin());
    return index == at ? inProgress : index < at ? done : pending;
}

// Shares out what the connectors leave. At a width of 480 with four steps, three connectors take
// 120 and each column gets 90. The result is held at zero when the connectors alone need more than
// the width.
double CalibrationSteps::columnWidth() const {
    const int count = static_cast<int>(steps_.size());
    if (count == 0) return 0;
    return std::max(0.0, (width() - connectorWidth * (count - 1)) / count);
}

// Measured with the semibold font of the current step, so the height stays the same whichever step
// is current. It is rounded up so that no fraction of a line is lost.
QSize CalibrationSteps::sizeHint() const {
    const double height = kPad + badge + kGap + kTitleLines * lineHeight(titleFont(true)) + kPad;
    return QSize(480, static_cast<int>(std::ceil(height)));
}

QSize CalibrationSteps::minimumSizeHint() const {
    return QSize(static_cast<int>(steps_.size()) * 60, sizeHint().height());
}

void CalibrationSteps::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    const QColor secondary = secondaryColor(appearance);
    const double column = columnWidth();
    for (int i = 0; i < static_cast<int>(steps_.size()); ++i) {
        // With columns of 90 and connectors of 40, step 1 starts at 130 and its badge of 32 at
        // 159.
        const double left = i * (column + connectorWidth);
        const int state = stateFor(i);
        const QRectF circle(left + (column - badge) / 2, kPad, badge, badge);
        const QColor fill = state == inProgress ? Palette::violet()
                            : state == done     ? scaledAlpha(Palette::violet(), 0.2)
                                                : scaledAlpha(primary, 0.07);
        // The title of the step before left a pen set, which would otherwise outline this badge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        const QColor symbol = state == inProgress ? QColor(Qt::white)
                              : state == done     ? Palette::violet()
                                                  : secondary;
        drawSymbol(painter, steps_[i].symbol.toStdString(), 12, FontWeight::bold, circle, symbol);

        painter.setFont(titleFont(state == inProgress));
        painter.setPen(state == pending ? secondary : primary);
        const QRectF title(left, circle.bottom() + kGap, column, height() - circle.bottom() - kGap);
        painter.drawText(title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, steps_[i].title);

        // The last step has nothing to its right to be joined to.
        if (i + 1 < static_cast<int>(steps_.size())) {
            // Level with the badges, not with the titles.
            painter.fillRect(QRectF(left + column, circle.center().y() - 0.75, connectorWidth, 1.5),
                             scaledAlpha(primary, 0.1));
        }
    }
}

}  // namespace halvex
