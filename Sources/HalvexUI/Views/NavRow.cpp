/*
 * Shows one navigation entry and runs its action when pressed by pointer or key. The content is
 * held as one value: replacing it refreshes the button text, the spoken name, the tooltip and the
 * painting together. The title gets the room left between the icon tile and the value or chevron,
 * and the same two edges serve both the painting and the test for a cut title. That test therefore
 * has to run again whenever the content or the width changes.
 */
#include "HalvexUI/Views/NavRow.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/IconTile.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double tile = 22, navSpacing = 10, insetX = 10, insetY = 7;

QFont navTitleFont() {
    return SystemFont::font(12, FontWeight::medium);
}

QFont navValueFont() {
    return SystemFont::font(11.5, FontWeight::medium);
}

/// What a reader hears of the row: its title with the value it shows, each part of the
/// value a phrase of its own ("70%, not in force") rather than run together by the dot.
QString spokenText(const NavRow::Content& content) {
    if (!content.value || content.value->isEmpty()) return content.title;
    QString value = *content.value;
    value.replace(QStringLiteral(" \u00b7 "), QStringLiteral(", "));
    return content.title + QStringLiteral(", ") + value;
}

}  // namespace

NavRow::NavRow(Content content, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), content_(std::move(content)) {
    // Read from the member: the parameter has been moved from by now.
    setText(content_.title);
    setAccessibleName(spokenText(content_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    setAttribute(Qt::WA_Hover);
    // An empty function is not connected, since calling it would throw. The lambda holds its own
    // copy of the action, for as long as the connection lasts.
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void NavRow::setContent(const Content& content) {
    if (content == content_) return;
    content_ = content;
    setText(content_.title);
    const QString spoken = spokenText(content_);
    // A change of icon, tint or badge alone leaves the spoken text as it was and is repainted
    // without being told.
    if (spoken != accessibleName()) {
        setAccessibleName(spoken);
        // A value that changes under the keys is heard: Qt tells the new name without it.
        Announcement::announceName(*this);
    }
    // Comes after `content_` is replaced, because `cut` measures the title and value held there.
    showWholeTextWhenCut(*this, cut(), content_.title);
    update();
}

QSize NavRow::sizeHint() const {
    return QSize(260, static_cast<int>(std::ceil(std::max(tile, lineHeight(navTitleFont())) + 2 * insetY)));
}

double NavRow::titleLeft() const {
    return insetX + tile + navSpacing;
}

// Works inward from the right edge. In a row 260 wide, with a chevron 6 wide, the title may reach
// 260 - 10 - 6 - 10 = 234; a value 30 wide takes 40 more and leaves 194. With the start at 42,
// that is room for 152.
double NavRow::titleEnd() const {
    double end = width() - insetX - symbolSize("chevron.right", 9.5, FontWeight::bold).width() - navSpacing;
    if (content_.value) end -= textWidth(navValueFont(), *content_.value) + navSpacing;
    return end;
}

bool NavRow::cut() const {
    return textWidth(navTitleFont(), content_.title) > titleEnd() - titleLeft();
}

void NavRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    showWholeTextWhenCut(*this, cut(), content_.title);
}

std::optional<QRectF> NavRow::badgeRect() const {
    if (!content_.badge) return std::nullopt;
    // One spacing after the title's measured width: a title 80 wide puts the dot at 42 + 80 + 10 =
    // 132.
    const double x = insetX + tile + navSpacing + textWidth(navTitleFont(), content_.title) + navSpacing;
    return QRectF(x, height() / 2.0 - 3, 6, 6);
}

void NavRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    const QColor secondary = secondaryColor(appearance);
    // The tint has no alpha while the pointer is elsewhere, so the fill then draws nothing.
    painter.fillRect(rect(), scaledAlpha(primary, hovering_ ? 0.05 : 0.0));
    const double middle = height() / 2.0;
    IconTile::paint(painter, QRectF(insetX, middle - tile / 2, tile, tile), content_.icon, content_.tint);
    const double x = titleLeft();
    const double titleWidth = textWidth(navTitleFont(), content_.title);

    const double right = width() - insetX;
    const QSizeF chevron = symbolSize("chevron.right", 9.5, FontWeight::bold);
    drawSymbol(painter, "chevron.right", 9.5, FontWeight::bold,
               QRectF(right - chevron.width(), 0, chevron.width(), height()), scaledAlpha(primary, 0.3));
    if (content_.value) {
        const double valueWidth = textWidth(navValueFont(), *content_.value);
        const double valueEnd = right - chevron.width() - navSpacing;
        drawText(painter, QRectF(valueEnd - valueWidth, 0, valueWidth, height()), navValueFont(), secondary,
                 *content_.value, Qt::AlignRight | Qt::AlignVCenter);
    }
    const double end = titleEnd();
    // In a row too narrow for any title, `end` falls left of `x`; the outer maximum turns that
    // negative width into 0.
    drawText(painter, QRectF(x, 0, std::max(std::min(titleWidth, end - x), 0.0), height()), navTitleFont(),
             primary, content_.title, Qt::AlignLeft | Qt::AlignVCenter);
    if (const auto dot = badgeRect()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::blue());
        painter.drawEllipse(*dot);
    }
    ControlPaint::focusRing(painter, *this, QRectF(rect()), ControlPaint::radius);
}

void NavRow::keyPressEvent(QKeyEvent* event) {
    // A row opens its screen as a list item does: by Return too, not by Space alone.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The keypad's Enter carries the keypad modifier, which is masked out above so that it counts
    // as plain. With Ctrl, Shift or Alt held, the key goes to the base class, as Space does.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        // Repeats of a held key are accepted but do not click, so holding Return runs the action
        // once.
        if (!event->isAutoRepeat()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void NavRow::enterEvent(QEnterEvent* event) {
    // Painting reads this flag, so each change of it needs an `update`.
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace halvex
