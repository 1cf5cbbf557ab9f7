/*
 * Draws the pieces of a checklist step: the numbered badge, the rounded panel with its content,
 * and the check lines. Callers push values in through the set methods, which compare them with
 * what is held and ask for a repaint only on a change; the paint methods then read the held values
 * and the current appearance. SetupStep hands number and status on to its badge and keeps its own
 * copy of the status for the panel and the content.
 */
#include "HalvexUI/Onboarding/SetupStep.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {

using Status = SetupChecklist::StepStatus;

namespace {

constexpr double badgeSide = 24, checkPoints = 12;

}  // namespace

StepBadge::StepBadge(QWidget* parent) : QWidget(parent) {
    setFixedSize(static_cast<int>(badgeSide), static_cast<int>(badgeSide));
}

void StepBadge::set(int number, Status status) {
    if (number == number_ && status == status_) return;
    number_ = number;
    status_ = status;
    update();
}

// Static and given its colours, so a badge can be drawn on any painter without a widget. The
// painter's state is saved and restored, so the caller's pen, brush and hints survive.
void StepBadge::paint(QPainter& painter, const QRectF& circle, int number, Status status,
                      const QColor& primary, const QColor& secondary) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor faint = scaledAlpha(primary, 0.12);
    painter.setPen(Qt::NoPen);
    // Done and current carry a white mark and so get a full colour beneath it; waiting and skipped
    // share the faint fill and use the secondary colour for their mark.
    painter.setBrush(status == Status::done      ? fillUnderWhite(Palette::green())
                     : status == Status::current ? fillUnderWhite(Palette::blue())
                                                 : faint);
    painter.drawEllipse(circle);
    const QFont numberFont = SystemFont::font(12, FontWeight::bold);
    switch (status) {
        case Status::done:
            drawSymbol(painter, "checkmark", 11, FontWeight::bold, circle, Qt::white);
            break;
        case Status::current:
            drawText(painter, circle, numberFont, Qt::white, QString::number(number));
            break;
        case Status::waiting:
            drawText(painter, circle, numberFont, secondary, QString::number(number));
            break;
        case Status::skipped:
            drawSymbol(painter, "minus", 11, FontWeight::bold, circle, secondary);
            break;
    }
    painter.restore();
}

void StepBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    paint(painter, QRectF(rect()), number_, status_, primaryColor(appearance), secondaryColor(appearance));
}

SetupStep::SetupStep(const QString& title, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    badge_ = new StepBadge(this);
    row->addWidget(badge_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    title_ = plainLabel(title, SystemFont::font(14, FontWeight::semibold));
    column->addWidget(title_);
    // The content has a box of its own so that a waiting step can hide all of it with one call.
    contentBox_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(contentBox_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(8);
    column->addWidget(contentBox_);
    row->addLayout(column, 1);
}

QString SetupStep::title() const {
    return title_->text();
}

bool SetupStep::contentShown() const {
    // isHidden tells only whether the box itself was hidden. isVisible would also be false while
    // the window is not yet on screen.
    return !contentBox_->isHidden();
}

void SetupStep::set(int number, Status status) {
    // The badge is set before the early return because the number can change alone: the verify
    // step goes from 2 to 3 when the approval step appears, while its status may stay waiting.
    badge_->set(number, status);
    if (status == status_) return;
    status_ = status;
    title_->setForegroundRole(status == Status::waiting ? QPalette::PlaceholderText : QPalette::WindowText);
    contentBox_->setVisible(status != Status::waiting);
    update();
}

void SetupStep::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryColor(appearanceOf(*this));
    const QRectF box(rect());
    QPainterPath panel;
    panel.addRoundedRect(box, 12, 12);
    painter.fillPath(panel, scaledAlpha(primary, status_ == Status::current ? 0.06 : 0.03));
    QPainterPath edge;
    // The pen is 0.5 wide and centred on its path, so insetting by half of that, 0.25, keeps the
    // whole stroke inside the widget. The radius shrinks equally, 12 to 11.75, to stay parallel to
    // the panel's corner.
    edge.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), 11.75, 11.75);
    painter.strokePath(edge, QPen(scaledAlpha(primary, 0.07), 0.5));
}

CheckLine::CheckLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CheckLine::set(const SetupChecklist::Check& check) {
    if (check == check_) return;
    check_ = check;
    // The text is painted, not held in a label, so a screen reader learns it only from this name.
    updateAccessibleName(*this, QString::fromStdString(check.text));
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize CheckLine::sizeHint() const {
    const QFont font = SystemFont::font(checkPoints);
    // 20 is the 12 point mark plus a gap of 8, and paintEvent starts the text at the same offset.
    // Rounding up keeps the last glyph whole: a text 100.3 wide gives 121.
    return QSize(static_cast<int>(std::ceil(20 + textWidth(font, QString::fromStdString(check_.text)))),
                 static_cast<int>(std::ceil(std::max(lineHeight(font), 14.0))));
}

void CheckLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const QFont font = SystemFont::font(checkPoints);
    const QRectF mark(0, 0, 12, height());
    if (check_.ok) {
        drawSymbol(painter, "checkmark.circle.fill", checkPoints, FontWeight::regular, mark,
                   Palette::green());
    } else {
        drawSymbol(painter, "circle", checkPoints, FontWeight::regular, mark, secondaryColor(appearance));
    }
    drawText(painter, QRectF(20, 0, width() - 20, height()), font, primaryColor(appearance),
             QString::fromStdString(check_.text), Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace halvex
