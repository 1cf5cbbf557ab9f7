/*
 * Paints a process row's header line by hand and turns clicks, keys and assistive presses into one
 * toggle callback. The limit badge and the quick-quit button are real child widgets without a
 * layout: placeChildren positions them from the same measurements paintEvent uses, so the two must
 * agree on every gap. Space is dealt out from the right edge (trailing slot, value, bar), and the
 * name and subtitle get what remains. setInput and setRefusal store the state, refresh the text
 * for assistive tools and ask for a repaint. The quick-quit button's width is read during
 * setInput, so it has to be armed or disarmed beforehand.
 */
#include "HalvexUI/Energy/ProcessRowHeader.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "Halvex/Energy/EnergyFormat.h"
#include "Halvex/Energy/EnergyListOrder.h"
#include "Halvex/Energy/EnergyTexts.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Energy/LimitBadge.h"
#include "HalvexUI/Energy/QuickQuitButton.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/AppIcon.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

// Used for both painting and placing the children. barFrame is the room kept for a full bar and
// valueFrame the least room for the value, so neighbouring rows line up.
constexpr double pad = 6, headerSpacing = 8, icon = 16, barFrame = 34, valueFrame = 46, minGap = 6;
constexpr double headerChevronPoints = 8, placeholderWidth = 18, badgeGap = 4;
constexpr char headerChevronSymbol[] = "chevron.down";

QFont nameFont() {
    return SystemFont::font(11.5, FontWeight::medium);
}
QFont subtitleFont() {
    return SystemFont::font(9.5);
}
QFont valueFont() {
    return SystemFont::font(10.5, FontWeight::semibold);
}

}  // namespace

ProcessRowHeader::ProcessRowHeader(const RunningApplications& applications, std::function<void()> toggle,
                                   QWidget* parent)
    : QWidget(parent),
      applications_(applications),
      toggle_(std::move(toggle)),
      badge_(new LimitBadge(this)),
      quickQuit_(new QuickQuitButton(this)) {
    // Hidden explicitly, because placeChildren and paintEvent decide by isHidden whether a child
    // takes up room.
    badge_->hide();
    quickQuit_->hide();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the fonts and not on the input, so it is settled once here.
    setFixedHeight(sizeHint().height());
}

// Scales the value against the peak to a bar of 3 to 34: 2 of 8 gives 8.5, and 0 still gives a
// stub of 3. A peak of zero or less also gives 3, and a value over the peak gives the full 34.
double ProcessRowHeader::barWidth(double value, double peak) {
    const double ratio = peak > 0 ? value / peak : 0;
    if (ratio > 1) return barFrame;
    // A ratio that isn't a number fails the test above and is turned into 0 here, so no NaN
    // reaches the painter.
    return std::max(3.0, std::isfinite(ratio) ? ratio * barFrame : 0.0);
}

void ProcessRowHeader::setInput(Input input) {
    // Compared before input_ is overwritten; afterwards the old state is lost.
    const bool openChanged = input.expanded != input_.expanded;
    input_ = std::move(input);
    const QString name = QString::fromStdString(input_.process.name);
    // Rows of one name are told apart by their process ids, as a reader names each Tab stop once.
    updateAccessibleName(
        *this, input_.nameShared ? QStringLiteral("%1, process %2").arg(name).arg(input_.process.pid) : name);
    updateDescription();
    // Told once input_ holds the new state, and only on a change, so that a refresh with new
    // figures isn't read out as opening or closing.
    if (openChanged) announceStateChange(*this, Trait::disclosure);
    badge_->setVisible(input_.limit.has_value());
    if (input_.limit) badge_->setLimit(*input_.limit);
    quickQuit_->setVisible(input_.sort == ProcessSort::memory);
    // Comes after the visibility and the limit are set: hidden children are skipped, and the
    // badge's place depends on its size hint.
    placeChildren();
    update();
}

void ProcessRowHeader::setRefusal(const QString& refusal) {
    // The row passes its refusal on at every refresh; an unchanged one leaves the tooltip and the
    // description alone.
    if (refusal == refusal_) return;
    refusal_ = refusal;
    setToolTipText(*this, refusal_.isEmpty() ? QString() : plainToolTip(refusal_));
    updateDescription();
    update();
}

void ProcessRowHeader::updateDescription() {
    // What the row shows beside the name, read as a list rather than with its dots, and each
    // figure with what it counts: the grouped row's short "56% · 1 MB · 3 proc" leaves its
    // percentage unnamed and its count cut.
    QString shown = refusal_;
    // For the grouped row quoted above this gives "56% CPU, 1 MB, 3 processes", followed by the
    // figure the list is sorted by. A refusal stands alone, without any figures.
    if (shown.isEmpty()) {
        const ProcessUsage& process = input_.process;
        shown = QString::fromStdString(EnergyFormat::percent(process.cpuPercent) + " CPU, " +
                                       EnergyFormat::memory(process.memoryMB));
        if (process.processCount >= 2) shown += QStringLiteral(", %1 processes").arg(process.processCount);
    }
    if (refusal_.isEmpty())
        shown +=
            QStringLiteral(", ") + QString::fromStdString(EnergyTexts::value(input_.process, input_.sort));
    // Figures are often the same from one refresh to the next; comparing the finished text avoids
    // repeated announcements.
    if (shown == description_) return;
    description_ = shown;
    // Away from the focus the change is only stored; focusInEvent announces it when the row is
    // reached.
    if (hasFocus()) announceDescriptionChange(*this);
}

void ProcessRowHeader::focusInEvent(QFocusEvent* event) {
    // A reader may have kept an older description of this row: the current one is told
    // before the focus, which it speaks with the row.
    announceDescriptionChange(*this);
    QWidget::focusInEvent(event);
}

// A refusal takes the subtitle's place, so the row keeps its height; paintEvent colours it red.
QString ProcessRowHeader::subtitleText() const {
    return refusal_.isEmpty() ? QString::fromStdString(EnergyTexts::subtitle(input_.process)) : refusal_;
}

QSize ProcessRowHeader::sizeHint() const {
    const double column = lineHeight(nameFont()) + lineHeight(subtitleFont());
    // The taller of the icon and the two text lines, with 6 above and below: lines of 14 and 12
    // give 26 + 12 = 38. Rounded up so that fractional line heights aren't clipped.
    return QSize(260, int(std::ceil(std::max(icon, column) + 2 * pad)));
}

QSize ProcessRowHeader::minimumSizeHint() const {
    return QSize(160, sizeHint().height());
}

double ProcessRowHeader::trailingWidth() const {
    if (input_.sort != ProcessSort::memory)
        return symbolSize(headerChevronSymbol, headerChevronPoints, FontWeight::bold).width();
    // The quick-quit button ends 4 pt from the edge, the trailing slot 6 pt: the armed
    // capsule widens the slot, so the value and the bar move aside rather than under it.
    return std::max(placeholderWidth, double(quickQuit_->sizeHint().width()) - (pad - 4));
}

double ProcessRowHeader::valueWidth() const {
    // The frame is the value's; a wider text widens it rather than being cut.
    const QString value = QString::fromStdString(EnergyTexts::value(input_.process, input_.sort));
    return std::max(valueFrame, std::ceil(textWidth(valueFont(), value)));
}

// The right end of the name and subtitle. At a width of 300, with a trailing slot of 18 and a
// value of 46, it is 300 - 6 - 18 - 8 - 46 - 8 - 34 - 6 = 174. In a narrow row it can fall left of
// the text's start, which is why the room for the name is clamped at zero.
double ProcessRowHeader::columnRight() const {
    return width() - pad - trailingWidth() - headerSpacing - valueWidth() - headerSpacing - barFrame - minGap;
}

void ProcessRowHeader::placeChildren() {
    const double column = lineHeight(nameFont()) + lineHeight(subtitleFont());
    const double top = (height() - column) / 2;
    if (!badge_->isHidden()) {
        const QSize size = badge_->sizeHint();
        const double left = pad + icon + headerSpacing;
        // The badge sits right after the name, and a long name gives way to it. With the right end
        // at 174, the text starting at 30 and a badge 40 wide, the name may take 100: an 80-wide
        // name puts the badge at 114, while a 150-wide one is cut and puts it at 134, ending at
        // 174.
        const double nameRoom = std::max(0.0, columnRight() - left - badgeGap - size.width());
        const double name =
            std::min(textWidth(nameFont(), QString::fromStdString(input_.process.name)), nameRoom);
        badge_->setGeometry(int(std::lround(left + name + badgeGap)),
                            int(std::lround(top + (lineHeight(nameFont()) - size.height()) / 2)),
                            size.width(), size.height());
    }
    if (!quickQuit_->isHidden()) {
        const QSize size = quickQuit_->sizeHint();
        // The 4 from the right edge is the same 4 that trailingWidth reckons with.
        quickQuit_->setGeometry(width() - 4 - size.width(), (height() - size.height()) / 2, size.width(),
                                size.height());
    }
}

void ProcessRowHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    const QColor secondary = secondaryColor(appearance);
    if (hovering_ || input_.expanded) fillRounded(painter, QRectF(rect()), 8, scaledAlpha(primary, 0.05));

    const double middle = height() / 2.0;
    AppIcon::paint(painter, QRectF(pad, middle - icon / 2, icon, icon),
                   AppIcon::iconOf(applications_, input_.process.pid), secondary);

    const double left = pad + icon + headerSpacing;
    const double column = lineHeight(nameFont()) + lineHeight(subtitleFont());
    const double top = middle - column / 2;
    double nameRoom = columnRight() - left;
    // Takes off what placeChildren reserved, so the name is cut just before the badge instead of
    // running under it.
    if (!badge_->isHidden()) nameRoom -= badgeGap + badge_->width();
    const QString name = QFontMetricsF(nameFont())
                             .elidedText(QString::fromStdString(input_.process.name), Qt::ElideMiddle,
                                         std::max(0.0, nameRoom));
    drawText(painter, QRectF(left, top, std::max(0.0, nameRoom) + 1, lineHeight(nameFont())), nameFont(),
             primary, name, Qt::AlignLeft | Qt::AlignVCenter);
    const QString subtitle =
        QFontMetricsF(subtitleFont()).elidedText(subtitleText(), Qt::ElideRight, columnRight() - left);
    drawText(painter,
             QRectF(left, top + lineHeight(nameFont()), columnRight() - left, lineHeight(subtitleFont())),
             subtitleFont(), refusal_.isEmpty() ? secondary : Palette::red(), subtitle,
             Qt::AlignLeft | Qt::AlignVCenter);

    // From here on `right` is the edge still free: each part is drawn ending at it, then moves it
    // left by its own width and a gap.
    double right = width() - pad;
    const double trailing = trailingWidth();
    // Under the memory sort the quick-quit button fills this slot as a child widget, so no chevron
    // is painted.
    if (input_.sort != ProcessSort::memory) {
        const QRectF box(right - trailing, 0, trailing, height());
        painter.save();
        if (input_.expanded) {
            // Turns the chevron about its own centre, so that it points up while the row is open;
            // save and restore keep the turn from the value and the bar.
            painter.translate(box.center());
            painter.rotate(180);
            painter.translate(-box.center());
        }
        drawSymbol(painter, headerChevronSymbol, headerChevronPoints, FontWeight::bold, box,
                   scaledAlpha(secondary, 0.6));
        painter.restore();
    }
    right -= trailing + headerSpacing;
    const double value = valueWidth();
    drawText(painter, QRectF(right - value, 0, value, height()), valueFont(), primary,
             QString::fromStdString(EnergyTexts::value(input_.process, input_.sort)),
             Qt::AlignRight | Qt::AlignVCenter);
    right -= value + headerSpacing;
    const double bar = barWidth(EnergyListOrder::metric(input_.process, input_.sort), input_.peak);
    // The right end stays put and the bar grows to the left, so bars of different rows share an
    // edge.
    fillCapsule(painter, QRectF(right - bar, middle - 2, bar, 4), Palette::warm());
    // Drawn last, so the ring lies over the wash and the contents.
    ControlPaint::focusRing(painter, *this, QRectF(rect()), 8);
}

void ProcessRowHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout moves the children, and their places are counted from the right edge, so each new
    // width places them again.
    placeChildren();
}

void ProcessRowHeader::accessiblePress() {
    if (toggle_) toggle_();
}

void ProcessRowHeader::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release, and only inside the header, so a press can be dropped by dragging away.
    // Anything else goes to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && toggle_) {
        event->accept();
        toggle_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ProcessRowHeader::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries the keypad modifier, so that one is ignored; with Ctrl,
    // Shift or another modifier held, the key is left to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && toggle_) {
        // Accepted for repeats as well, so that a held key isn't passed on to the parent widgets.
        event->accept();
        // Held down, the key would open and close the row over and over.
        if (!event->isAutoRepeat()) toggle_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProcessRowHeader::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void ProcessRowHeader::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

// Called by the row when it moves: a header can slide away from under a still pointer, so the
// pointer's position is looked up instead of waiting for an event.
void ProcessRowHeader::followPointer() {
    // Only ever clears: entering is the window system's to tell, and a header shaded
    // without its enter would never hear the leave that ends it.
    if (hovering_ && !rect().contains(mapFromGlobal(QCursor::pos()))) setHovering(false);
}

void ProcessRowHeader::setHovering(bool hovering) {
    // Leaving early on no change saves a repaint. The button is told as well, since it can't see
    // the pointer over the rest of the row.
    if (hovering == hovering_) return;
    hovering_ = hovering;
    quickQuit_->setRowHovered(hovering);
    update();
}

}  // namespace halvex
