/*
 * Paints a text capsule and a round icon button by hand. For the capsule, the role settles the
 * stored tint and prominence; look or disabledLook turns colours and state into fill, text colour
 * and opacity, and paintEvent draws the result. An invalid stored tint stands for the primary
 * colour of the current appearance, looked up at each paint. sizeHint and paintEvent measure with
 * the same font, symbol size and gap, so they have to change together. The icon button keeps a
 * hover flag, set by enter and leave events, that its painting reads.
 */
#include "HalvexUI/Views/PillButton.h"

#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

QFont pillFont() {
    return SystemFont::font(11, FontWeight::semibold);
}

constexpr double pillSymbolPoints = 10, pillSymbolGap = 4;

QColor roleTint(PillButton::Role role) {
    switch (role) {
        case PillButton::Role::prominent:
        case PillButton::Role::plain:
            return Palette::blue();
        case PillButton::Role::destructive:
            return Palette::red();
        case PillButton::Role::bordered:
            break;
    }
    // Bordered follows the appearance: its tint is read when it is drawn.
    return QColor();
}

}  // namespace

// The flag picks prominent or bordered as the role while the given tint is kept, so role() can say
// bordered for a pill in its own colour.
PillButton::PillButton(const QString& text, QColor tint, bool prominent, QWidget* parent)
    : QPushButton(text, parent),
      tint_(std::move(tint)),
      prominent_(prominent),
      role_(prominent ? Role::prominent : Role::bordered) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The first constructor knows just two roles, so a plain or destructive button counts as bordered
// until role_ is set here. keepOffReturn reads role_ and has to come after.
PillButton::PillButton(const QString& text, Role role, QWidget* parent)
    : PillButton(text, roleTint(role), role == Role::prominent, parent) {
    role_ = role;
    keepOffReturn();
}

// The same role returns at once and keeps a tint given to the constructor; a new role replaces
// that tint. The size depends on text and symbol, not on the role, so a repaint is enough.
void PillButton::setRole(Role role) {
    if (role == role_) return;
    role_ = role;
    tint_ = roleTint(role);
    prominent_ = role == Role::prominent;
    keepOffReturn();
    update();
}

void PillButton::keepOffReturn() {
    // In a dialog the default button answers Return wherever the focus is, and a push
    // button becomes the default while it has the focus: a destructive one never does, so
    // that Return presses it only while it has the focus itself.
    if (role_ != Role::destructive) return;
    setAutoDefault(false);
    // Takes back a default the button already held before setRole made it destructive.
    setDefault(false);
}

void PillButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    // The symbol and its gap widen sizeHint, so the layout has to ask again.
    updateGeometry();
    update();
}

PillButton::Look PillButton::look(const QColor& tint, bool prominent, bool pressed, Appearance appearance) {
    // A press deepens the fill and leaves the text as it reads: a fade would take the text's
    // contrast with it.
    if (prominent) {
        const QColor fill = fillUnderWhite(tint);
        return Look{pressed ? over(grey(0.0, 0.15), fill) : fill, Qt::white, 1.0};
    }
    // The same share goes to the fill and to readableTint, so the text colour is fitted to the
    // pill as drawn, pressed or not.
    const double fill = pressed ? 0.22 : 0.13;
    return Look{scaledAlpha(tint, fill), readableTint(tint, fill, appearance), 1.0};
}

PillButton::Look PillButton::disabledLook(const QColor& primary, const QColor& secondary) {
    return Look{scaledAlpha(primary, 0.08), secondary, 0.5};
}

// The 22 leaves 11 at each side of centred content. Text 40 wide with a symbol 12 wide gives 40 +
// 22 + 12 + 4 = 78, and paintEvent then starts the content of 56 at (78 - 56) / 2 = 11. Rounding
// up keeps a fraction of a pixel from cutting the text.
QSize PillButton::sizeHint() const {
    double width = textWidth(pillFont(), text()) + 22;
    if (!symbol_.isEmpty())
        width +=
            symbolSize(symbol_.toStdString(), pillSymbolPoints, FontWeight::semibold).width() + pillSymbolGap;
    return QSize(static_cast<int>(std::ceil(width)),
                 static_cast<int>(std::ceil(lineHeight(pillFont()) + 10)));
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(*this);
    const QColor tint = tint_.isValid() ? tint_ : primaryColor(appearance);
    Look l = isEnabled() ? look(tint, prominent_, isDown(), appearance)
                         : disabledLook(primaryColor(appearance), secondaryColor(appearance));
    // Plain: the text alone, with the faint fill only while it is pressed.
    if (role_ == Role::plain && isEnabled() && !isDown()) l.fill = Qt::transparent;
    // disabledLook brings a faint fill of its own, which plain drops as well.
    if (role_ == Role::plain && !isEnabled()) l.fill = Qt::transparent;
    painter.setOpacity(l.opacity);
    const QRectF box(rect());
    fillCapsule(painter, box, l.fill);
    ControlPaint::focusRing(painter, *this, box, box.height() / 2);
    if (symbol_.isEmpty()) {
        drawText(painter, box, pillFont(), l.text, text());
        return;
    }
    const QSizeF mark = symbolSize(symbol_.toStdString(), pillSymbolPoints, FontWeight::semibold);
    const double content = mark.width() + pillSymbolGap + textWidth(pillFont(), text());
    const double left = box.left() + (box.width() - content) / 2;
    drawSymbol(painter, symbol_.toStdString(), pillSymbolPoints, FontWeight::semibold,
               QRectF(left, box.top(), mark.width(), box.height()), l.text);
    const double textLeft = left + mark.width() + pillSymbolGap;
    drawText(painter, QRectF(textLeft, box.top(), box.right() - textLeft, box.height()), pillFont(), l.text,
             text(), Qt::AlignLeft | Qt::AlignVCenter);
}

IconButton::IconButton(QString symbol, const QString& accessibleText, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setAccessibleName(accessibleText);
    // Plain text made into markup: a tooltip that looks like markup is read as such.
    setToolTipText(*this, Qt::convertFromPlainText(accessibleText));
    // The paint event, the focus ring and hitButton count on this size: 26 across, centre and
    // radius 13.
    setFixedSize(26, 26);
    setAttribute(Qt::WA_Hover);
}

double IconButton::fillOpacity(bool pressed, bool hovering) {
    if (pressed) return 0.14;
    if (hovering) return 0.08;
    return 0;
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const QColor primary = primaryColor(appearance);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scaledAlpha(primary, fillOpacity(isDown(), hovering_)));
    painter.drawEllipse(QRectF(0, 0, 26, 26));
    const QColor ink = hovering_ ? primary : secondaryColor(appearance);
    // If drawSymbol returns false, the symbol string itself is drawn as text in the same place.
    if (!drawSymbol(painter, symbol_.toStdString(), 12, FontWeight::medium, QRectF(0, 0, 26, 26), ink)) {
        drawText(painter, QRectF(0, 0, 26, 26), SystemFont::font(12, FontWeight::medium), ink, symbol_);
    }
    ControlPaint::focusRing(painter, *this, QRectF(0, 0, 26, 26), 13);
}

void IconButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Compares squared distances from the centre, so the corners of the square do not answer: (2, 2)
// gives 121 + 121 = 242, above 169, while (13, 0) gives exactly 169 and counts.
bool IconButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QPointF(13, 13);
    return d.x() * d.x() + d.y() * d.y() <= 13.0 * 13.0;
}

}  // namespace halvex
