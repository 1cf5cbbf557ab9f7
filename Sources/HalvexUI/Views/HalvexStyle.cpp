/*
 * Lays the application's own look over Fusion: controls it knows are painted through ControlPaint
 * and MenuItemLook, and the rest falls through to the base style. Each draw call reads its colours
 * from the option's palette, so the style holds no colour state and one instance serves light and
 * dark widgets alike. Geometry for scroll bars and sliders comes from two helpers that both the
 * painting and subControlRect() use, which keeps the drawn parts and the parts that answer the
 * pointer in the same place. install() sets up the style together with the font and the focus and
 * key helpers.
 */
#include "HalvexUI/Views/HalvexStyle.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/MenuItemLook.h"
#include "HalvexUI/Views/PressKeys.h"

namespace halvex {
namespace {

// Sizes shared by the painting, the part geometry and pixelMetric(): a change here reaches all of
// them, so layout and drawing stay in step.
constexpr int sliderKnob = 18, scrollBarExtent = 11, scrollThumbMinimum = 24, indicatorSide = 20,
              menuMargin = 5, tipPadding = 5, fieldTextInset = 4, popupEdge = 2;

/// Draws with the painter's opacity halved while `option` is disabled.
class DisabledDimming {
public:
    // The constructor saves the painter and the destructor restores it, so a dimmed branch can
    // return early without leaking its opacity into the next control. The object must be a named
    // local that outlives the drawing.
    DisabledDimming(QPainter& painter, const QStyleOption& option) : painter_(painter) {
        painter_.save();
        if (!(option.state & QStyle::State_Enabled)) painter_.setOpacity(ControlPaint::disabledOpacity);
    }
    ~DisabledDimming() { painter_.restore(); }
    DisabledDimming(const DisabledDimming&) = delete;
    DisabledDimming& operator=(const DisabledDimming&) = delete;

private:
    QPainter& painter_;
};

/// A control shows its focus only when the keyboard put it there.
bool focused(const QStyleOption& option) {
    return KeyboardFocus::shown(option);
}

/// A field shows its focus however it came: typing goes where the ring is.
bool fieldFocused(const QStyleOption& option) {
    // A disabled field shows no ring even if its option still carries the focus state.
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Enabled);
}

// Qt's own tooltip is a label in a tooltip window. Both conditions are needed: other widgets may
// use that window type, and ordinary labels must keep their palette. A null widget gives false.
bool isTooltip(const QWidget* widget) {
    return widget && widget->windowType() == Qt::ToolTip && qobject_cast<const QLabel*>(widget);
}

// Returns one part of a scroll bar in the coordinates of its option's rectangle. The page areas
// before and after the thumb fill the remaining length exactly, so every point along the bar
// belongs to the thumb or to a page area.
QRect scrollBarPart(const QStyleOptionSlider& bar, QStyle::SubControl sub) {
    // No arrow buttons: the whole bar is the groove the thumb travels in.
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const QRect whole = bar.rect;
    const int length = horizontal ? whole.width() : whole.height();
    // Widened before subtracting, since the span between two int limits can exceed an int.
    const long long range = static_cast<long long>(bar.maximum) - bar.minimum;
    // With nothing to scroll the thumb fills the bar, which also leaves it no travel.
    int thumb = length;
    if (range > 0) {
        // The thumb's share of the bar is the page's share of the content. A bar 200 long with a
        // range of 300 and a page step of 100 gets 200 * 100 / 400 = 50.
        thumb = static_cast<int>(static_cast<long long>(length) * bar.pageStep / (range + bar.pageStep));
        // A very long document would shrink the thumb to a sliver, so it keeps at least 24; on a
        // bar shorter than that it is cut to the bar's length.
        thumb = std::clamp(std::max(thumb, scrollThumbMinimum), 0, length);
    }
    // The thumb travels over the length left beside it. In the example above that is 150, so value
    // 150 of 300 puts it at 75: the page areas are then 0 to 75 and 125 to 200.
    const int position = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                         length - thumb, bar.upsideDown);
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(whole.x() + from, whole.y(), size, whole.height())
                          : QRect(whole.x(), whole.y() + from, whole.width(), size);
    };
    QRect part;
    switch (sub) {
        case QStyle::SC_ScrollBarGroove:
            part = whole;
            break;
        case QStyle::SC_ScrollBarSlider:
            part = span(position, thumb);
            break;
        case QStyle::SC_ScrollBarSubPage:
            part = span(0, position);
            break;
        case QStyle::SC_ScrollBarAddPage:
            part = span(position + thumb, length - position - thumb);
            break;
        default:
            return QRect();
    }
    // Mirrors the part for right-to-left layouts. A part of a vertical bar spans the full width,
    // so mirroring leaves it where it was.
    return QStyle::visualRect(bar.direction, whole, part);
}

QRect sliderPart(const QStyleOptionSlider& slider, QStyle::SubControl sub) {
    const QRect whole = slider.rect;
    // QSlider converts a pointer position into a value using the groove's length less the
    // handle's. The groove must therefore be the whole rectangle here, although the painted track
    // is shorter.
    if (sub == QStyle::SC_SliderGroove) return whole;
    if (sub != QStyle::SC_SliderHandle) return QRect();
    const bool horizontal = slider.orientation == Qt::Horizontal;
    const int length = horizontal ? whole.width() : whole.height();
    // The knob stays inside the rectangle at both ends: in a width of 118 it travels 100, so the
    // middle of the range puts its left edge at 50 and its centre at 59.
    const int position = QStyle::sliderPositionFromValue(
        slider.minimum, slider.maximum, slider.sliderPosition, length - sliderKnob, slider.upsideDown);
    // QRect::center() rounds down for even sizes, and the added 1 makes up for it: in a height of
    // 22 the centre is 10, so the knob starts at 10 - 9 + 1 = 2 and keeps two pixels above and
    // below.
    const QRect knob =
        horizontal
            ? QRect(whole.x() + position, whole.center().y() - sliderKnob / 2 + 1, sliderKnob, sliderKnob)
            : QRect(whole.center().x() - sliderKnob / 2 + 1, whole.y() + position, sliderKnob, sliderKnob);
    return QStyle::visualRect(slider.direction, whole, knob);
}

}  // namespace

// The proxy style takes ownership of the Fusion style it wraps.
HalvexStyle::HalvexStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// QApplication takes ownership of the style. The focus rings drawn here depend on what
// KeyboardFocus reports, so its installation belongs with the style's.
void HalvexStyle::install() {
    QApplication::setStyle(new HalvexStyle);
    SystemFont::useAsApplicationFont();
    KeyboardFocus::install();
    PressKeys::install();
}

// Only a starting point: polish() for palettes chooses the kit's light or dark colours from
// whatever palette it is handed.
QPalette HalvexStyle::standardPalette() const {
    return paletteFor(Appearance::light);
}

void HalvexStyle::polish(QPalette& palette) {
    // The desktop says light or dark; the colours are the kit's.
    palette = paletteFor(appearanceOf(palette));
}

void HalvexStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Hover tracking makes the bar repaint as the pointer enters and leaves, without which the
    // thumb's active look would not follow it.
    if (qobject_cast<QScrollBar*>(widget)) widget->setAttribute(Qt::WA_Hover);
    if (isTooltip(widget)) {
        // A tooltip is a window of its own with the tooltip palette; it takes the appearance
        // of the widget it speaks for.
        const QWidget* owner = widget->parentWidget();
        // A tooltip without a parent falls back to the application's palette.
        const ControlColors colors = ControlColors::of(owner ? owner->palette() : QApplication::palette());
        QPalette palette = widget->palette();
        // All three text roles are set, so the text has the right colour whichever of them the
        // label draws with.
        for (const auto role : {QPalette::ToolTipText, QPalette::WindowText, QPalette::Text})
            palette.setColor(role, colors.primary);
        palette.setColor(QPalette::ToolTipBase, colors.panel);
        palette.setColor(QPalette::Window, colors.panel);
        widget->setPalette(palette);
        widget->setFont(SystemFont::font(11));
    }
}

// Undoes the hover tracking before the base style cleans up, the reverse of the order in polish().
void HalvexStyle::unpolish(QWidget* widget) {
    if (qobject_cast<QScrollBar*>(widget)) widget->setAttribute(Qt::WA_Hover, false);
    QProxyStyle::unpolish(widget);
}

void HalvexStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    const ControlColors colors = ControlColors::of(option->palette);
    switch (element) {
        case PE_PanelLineEdit:
            // The line width is what tells a framed edit from a bare one; subElementRect() makes
            // the same test, so the text inset appears exactly where a field is drawn.
            if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
                frame && frame->lineWidth > 0) {
                DisabledDimming dim(*painter, *option);
                ControlPaint::field(*painter, QRectF(option->rect), colors, fieldFocused(*option));
            }
            // A line edit without a frame sits in a field drawn by its owner (a spin box).
            return;
        case PE_FrameLineEdit:
        case PE_FrameMenu:
        case PE_FrameFocusRect:
            // Edges come with the panels; each control draws its own focus ring.
            return;
        case PE_IndicatorCheckBox: {
            DisabledDimming dim(*painter, *option);
            // The partly checked state is tested first, so it wins if an option carries both
            // flags.
            const Qt::CheckState state = (option->state & State_NoChange) ? Qt::PartiallyChecked
                                         : (option->state & State_On)     ? Qt::Checked
                                                                          : Qt::Unchecked;
            // The indicator measures 20 by pixelMetric(), so the box drawn is 16 square with two
            // pixels free on each side.
            const QRectF box = QRectF(option->rect).adjusted(2, 2, -2, -2);
            ControlPaint::checkBox(*painter, box, state, colors, focused(*option));
            return;
        }
        case PE_PanelMenu:
        case PE_PanelTipLabel:
            ControlPaint::panel(*painter, QRectF(option->rect), colors);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void HalvexStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    const ControlColors colors = ControlColors::of(option->palette);
    switch (element) {
        case CE_MenuItem:
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                // A drop-down list's popup also draws its rows as menu items, but passes the combo
                // box as the widget. The cast tells the two apart, and a null widget counts as no
                // menu. Asking through proxy() lets a style wrapped round this one answer the
                // hint.
                MenuItemLook::paint(*painter, *item, qobject_cast<const QMenu*>(widget) != nullptr,
                                    proxy()->styleHint(SH_UnderlineShortcut, option, widget));
                return;
            }
            // An option of another type goes on to the base style below the switch.
            break;
        case CE_MenuEmptyArea:
            ControlPaint::panel(*painter, QRectF(option->rect), colors);
            return;
        case CE_Splitter:
            // The handle of a horizontal splitter stands between columns: its line is vertical.
            ControlPaint::separator(*painter, QRectF(option->rect),
                                    (option->state & State_Horizontal) ? Qt::Vertical : Qt::Horizontal,
                                    colors);
            return;
        default:
            break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void HalvexStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
    const ControlColors colors = ControlColors::of(option->palette);
    switch (control) {
        case CC_ComboBox:
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                DisabledDimming dim(*painter, *option);
                const QRectF box(option->rect);
                // An editable list is typed into, so it looks and takes focus like a text field; a
                // fixed one is a face that shows its ring for keyboard focus alone.
                if (combo->editable) {
                    ControlPaint::field(*painter, box, colors, fieldFocused(*option));
                } else {
                    // QComboBox sets State_On while its popup is open, so the face stays pressed
                    // for that whole time.
                    ControlPaint::face(*painter, box, colors, focused(*option), option->state & State_On);
                }
                const QRect arrow = proxy()->subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
                ControlPaint::upDownChevrons(*painter, QRectF(arrow), colors.secondary);
                return;
            }
            break;
        case CC_SpinBox:
            if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
                DisabledDimming dim(*painter, *option);
                if (spin->frame)
                    ControlPaint::field(*painter, QRectF(option->rect), colors, fieldFocused(*option));
                // The field is complete without arrows, so nothing more is drawn.
                if (spin->buttonSymbols == QAbstractSpinBox::NoButtons) return;
                // Draws one arrow of the spin box in the rectangle the style reports for it, so
                // the mark sits where the click lands.
                const auto step = [&](SubControl sub, QAbstractSpinBox::StepEnabledFlag enabled,
                                      Qt::ArrowType direction) {
                    const QRectF box(proxy()->subControlRect(CC_SpinBox, option, sub, widget));
                    // The sunken state describes the whole spin box; the active sub-control says
                    // which arrow is held.
                    const bool pressed = (spin->activeSubControls & sub) && (option->state & State_Sunken);
                    // Being unable to step comes first: at the maximum the up arrow stays faint
                    // even while it is held down.
                    const QColor ink = !(spin->stepEnabled & enabled) ? scaledAlpha(colors.secondary, 0.4)
                                       : pressed                      ? colors.primary
                                                                      : colors.secondary;
                    ControlPaint::chevron(*painter, box, direction, 7, ink);
                };
                step(SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, Qt::UpArrow);
                step(SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled, Qt::DownArrow);
                return;
            }
            break;
        case CC_ToolButton:
            // The base style draws the button; its focus is the kit's ring.
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            if (focused(*option))
                ControlPaint::focusRing(*painter, QRectF(option->rect), ControlPaint::radius, colors);
            return;
        case CC_Slider:
            if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                DisabledDimming dim(*painter, *option);
                const QRectF knob(sliderPart(*slider, SC_SliderHandle));
                const bool horizontal = slider->orientation == Qt::Horizontal;
                const double half = sliderKnob / 2.0;
                // The track is shortened by half a knob at each end, so it runs between the
                // outermost positions of the knob's centre. In a width of 118 it goes from 9 to
                // 109.
                const QRectF groove = QRectF(option->rect)
                                          .adjusted(horizontal ? half : 0, horizontal ? 0 : half,
                                                    horizontal ? -half : 0, horizontal ? 0 : -half);
                const bool ringed = focused(*option);
                // The fill ends at the knob's centre. An upside-down slider and a mirrored
                // horizontal one each put the minimum at the far end, and both together cancel
                // out, hence the inequality. Direction does not matter for a vertical slider. A
                // ringed 18-pixel knob clears 9 + 2 + 2 = 13 of track on either side of its
                // centre.
                ControlPaint::sliderTrack(
                    *painter, groove, slider->orientation, horizontal ? knob.center().x() : knob.center().y(),
                    slider->upsideDown != (slider->direction == Qt::RightToLeft && horizontal), colors,
                    ringed ? ControlPaint::sliderFocusClearance(std::min(knob.width(), knob.height())) : 0);
                const bool pressed =
                    (slider->activeSubControls & SC_SliderHandle) && (option->state & State_Sunken);
                // Drawn after the track, so the knob covers the point where the fill ends.
                ControlPaint::sliderHandle(*painter, knob, colors, ringed, pressed);
                return;
            }
            break;
        case CC_ScrollBar:
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                // A bar with nothing to scroll stays blank instead of showing a thumb of full
                // length.
                if (bar->maximum == bar->minimum) return;
                // Hovering elsewhere on the bar does not count: the thumb itself must be the
                // active part.
                const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                                    (option->state & (State_MouseOver | State_Sunken));
                ControlPaint::scrollThumb(*painter, QRectF(scrollBarPart(*bar, SC_ScrollBarSlider)),
                                          bar->orientation, colors, active);
                return;
            }
            break;
        default:
            break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect HalvexStyle::subElementRect(SubElement element, const QStyleOption* option,
                                  const QWidget* widget) const {
    const QRect rect = QProxyStyle::subElementRect(element, option, widget);
    // A framed field's text keeps clear of its rounded corners.
    if (element == SE_LineEditContents) {
        // Takes 4 from each side of what the base style allows, so the text area becomes 8
        // narrower.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            frame && frame->lineWidth > 0)
            return rect.adjusted(fieldTextInset, 0, -fieldTextInset, 0);
    }
    return rect;
}

QRect HalvexStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                  const QWidget* widget) const {
    // The base style's hit testing asks for these rectangles, so they must match what is painted.
    // Parts the helpers do not know, such as arrow buttons, come back empty and cannot be hit.
    // Other controls keep Fusion's geometry.
    if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        if (control == CC_ScrollBar) return scrollBarPart(*slider, sub);
        if (control == CC_Slider) return sliderPart(*slider, sub);
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QSize HalvexStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const {
    if (type == CT_MenuItem) {
        // The cast distinguishes a real menu from a drop-down list's popup, as in drawControl(),
        // so a row is measured for the same kind it is painted as.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
            return MenuItemLook::size(*item, size, qobject_cast<const QMenu*>(widget) != nullptr);
    }
    if (type == CT_ComboBox) {
        // The popup is as wide as the list: room for its items' check column and padding.
        QSize whole = QProxyStyle::sizeFromContents(type, option, size, widget);
        // The base width is kept when it is already larger. Otherwise the contents gain padding on
        // both sides, the check column and 2 for each popup edge.
        whole.setWidth(std::max(whole.width(), size.width() + 2 * MenuItemLook::padding +
                                                   MenuItemLook::checkColumn + 2 * popupEdge));
        return whole;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int HalvexStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_ScrollBarExtent:
            return scrollBarExtent;
        case PM_ScrollBarSliderMin:
            return scrollThumbMinimum;
        case PM_SliderLength:
        case PM_SliderControlThickness:
            return sliderKnob;
        // Two more pixels on each side of the knob, as far as its focus ring stands out.
        case PM_SliderThickness:
            return sliderKnob + 4;
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return indicatorSide;
        // The panel paints its own hairline and PE_FrameMenu draws nothing, so no frame width is
        // reserved; the margins below keep the items off the edge.
        case PM_MenuPanelWidth:
            return 0;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return menuMargin;
        case PM_ToolTipLabelFrameWidth:
            return tipPadding;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int HalvexStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    switch (hint) {
        // An editable list answers 0 and opens Qt's plain list instead, since its text need not
        // match an item.
        case SH_ComboBox_Popup:
            // A drop-down list opens as a menu of its items, the chosen one checked.
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option))
                return !combo->editable;
            // Without a combo box option to read, the list is taken as not editable.
            return 1;
        // The scale runs from 0 to 255, so tooltips are fully opaque.
        case SH_ToolTipLabel_Opacity:
            return 255;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

}  // namespace halvex
