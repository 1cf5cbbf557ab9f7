/*
 * Sizes and paints a button in one of four styles. The style decides font, width, fill and ink,
 * and sizeHint() and paintEvent() both take the font from labelFont(), so the measured text is the
 * text drawn. Changing the style therefore asks for a new layout as well as a repaint. Concealing
 * works through the widget's visibility and size policy rather than through the style.
 */
#include "HalvexUI/Onboarding/TourButton.h"

#include <QPainter>
#include <cmath>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double padding = 18, buttonHeight = 34, prominentWidth = 104, radius = 9;

}  // namespace

TourButton::TourButton(const QString& text, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont TourButton::labelFont() const {
    return style_ == Style::plain ? SystemFont::font(12, FontWeight::medium)
                                  : SystemFont::font(13, FontWeight::semibold);
}

void TourButton::setStyle(Style style) {
    // Setting the same style again costs no layout pass, so callers may repeat it freely.
    if (style == style_) return;
    style_ = style;
    updateGeometry();
    update();
}

void TourButton::setConcealed(bool concealed) {
    concealed_ = concealed;
    // Revealing also enables the button, so a caller that wants it shown but disabled must disable
    // it after this call.
    setEnabled(!concealed);
    // Hidden, not only undrawn, so that assistive tools do not report it as showing; the
    // layout keeps its place (a button hidden any other way gives its place up).
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    // Showing a widget that has no parent opens it as a window of its own, so the button needs its
    // parent before it is revealed.
    setVisible(!concealed);
    update();
}

QSize TourButton::sizeHint() const {
    const double label = textWidth(labelFont(), text());
    // Bare text keeps room round it for the focus ring.
    if (style_ == Style::plain)
        return QSize(static_cast<int>(std::ceil(label + 2 * ControlPaint::textFocusPadding)),
                     static_cast<int>(buttonHeight));
    // A 60-wide label gives 96, which the prominent style raises to 104; an 80-wide one gives 116
    // and stays so.
    double width = label + 2 * padding;
    if (style_ == Style::prominent) width = std::max(width, prominentWidth);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(buttonHeight));
}

void TourButton::paintEvent(QPaintEvent*) {
    if (concealed_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.75);
    const Appearance appearance = appearanceOf(*this);
    const QRectF box(rect());
    QColor ink;
    switch (style_) {
        case Style::prominent:
            fillRounded(painter, box, radius, Palette::green());
            ink = grey(0, 0.85);
            break;
        case Style::standard:
            fillRounded(painter, box, radius, scaledAlpha(primaryColor(appearance), 0.08));
            ink = primaryColor(appearance);
            break;
        case Style::plain:
            ink = secondaryColor(appearance);
            break;
        case Style::accent:
            fillRounded(painter, box, radius, fillUnderWhite(Palette::blue()));
            ink = Qt::white;
            break;
    }
    if (style_ == Style::plain) {
        // The ring goes round the text, a padding's width off it, not round the whole height.
        const double textHeight = lineHeight(labelFont());
        // In a 34-high box with 16-high text, 9 comes off the top and the bottom. The sides lose
        // the same padding that sizeHint() added, which leaves the width of the label.
        const QRectF words = box.adjusted(ControlPaint::textFocusPadding, (box.height() - textHeight) / 2,
                                          -ControlPaint::textFocusPadding, -(box.height() - textHeight) / 2);
        ControlPaint::textFocusRing(painter, *this, words);
    } else {
        ControlPaint::focusRing(painter, *this, box, radius);
    }
    // Set after the fill and the ring are painted, so only the label fades. Multiplying keeps any
    // pressed opacity already in force.
    if (!isEnabled()) painter.setOpacity(painter.opacity() * 0.5);
    drawText(painter, box, labelFont(), ink, text());
}

}  // namespace halvex
