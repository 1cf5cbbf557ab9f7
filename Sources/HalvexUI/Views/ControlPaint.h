#pragma once

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QRectF>

#include "HalvexUI/Drawing/Appearance.h"

class QWidget;

namespace halvex {

/// The colours the standard controls (fields, drop-down lists, sliders, check boxes,
/// menus, tooltips, scroll bars) are drawn in, read from the palette they are drawn with.
struct ControlColors {
    Appearance appearance;
    QColor primary;
    QColor secondary;
    /// The window behind the controls.
    QColor window;
    /// The inside of a text field.
    QColor field;
    /// The face of a drop-down list.
    QColor face;
    /// The hairline around a field, a face, a panel or an empty check box.
    QColor edge;
    /// Checked boxes, the filled part of a slider's track, the highlighted menu item.
    QColor accent;
    /// The focus ring: the application's accent taken away from the window's lightness
    /// until it stands well clear of 3:1 against the window (the accent itself reaches less
    /// than that on the light window).
    QColor focus;
    /// The line inside the focus ring, which parts it from a control filled with the accent:
    /// at 3:1 or more against both the ring and the accent.
    QColor focusLining;
    /// Text and marks drawn on the accent.
    QColor onAccent;
    /// Menus, drop-down lists' popups and tooltips.
    QColor panel;
    /// A slider's empty track.
    QColor track;
    /// A slider's handle.
    QColor knob;
    /// A scroll bar's thumb, at rest and while hovered or dragged.
    QColor thumb;
    QColor thumbActive;

    static ControlColors of(const QPalette& palette);
};

/// Painting of the standard controls in the view kit's look: rounded shapes are filled
/// paths, never clips, so a control costs no path clipping on any platform.
namespace ControlPaint {

/// The corner radius of fields, faces and highlighted menu items.
inline constexpr double radius = 6;
/// Disabled controls are drawn at this opacity.
inline constexpr double disabledOpacity = 0.5;
/// How far in from its outer edge the focus ring reaches: its line and its lining.
inline constexpr double focusRingWidth = 4;
/// The room a control drawn as bare text keeps round its text for its focus ring: the
/// ring and a gap, so that the ring never touches a letter.
inline constexpr double textFocusPadding = focusRingWidth + 2;

/// The keyboard focus ring, its outer edge on `box` grown by `outset` on every side (its
/// corners by as much): a line of the focus colour two points wide, lined inside with two
/// points of the lining colour, so that it shows against the window and on a control
/// filled with the accent alike. A control drawn as bare text passes its text's box and
/// `textFocusPadding`; one that fills its box passes the box and nothing.
void focusRing(QPainter& painter, const QRectF& box, double radius, const ControlColors& colors,
               double outset = 0);
/// The focus ring of `control` (as above), only while it shows the keyboard focus (see
/// KeyboardFocus), in the colours of the palette it has as it paints.
void focusRing(QPainter& painter, const QWidget& control, const QRectF& box, double radius,
               double outset = 0);
/// The focus ring of a control drawn as bare text whose words stand in `text`: round
/// them, a padding's width off them (the control keeps that room round them).
void textFocusRing(QPainter& painter, const QWidget& control, const QRectF& text);
/// The same for one that keeps `textFocusPadding` round its text on every side.
void textFocusRing(QPainter& painter, const QWidget& control);
/// A text field (line edit, spin box, time box): the field colour with a hairline.
void field(QPainter& painter, const QRectF& box, const ControlColors& colors, bool focused);
/// A drop-down list's face: the face colour with a hairline.
void face(QPainter& painter, const QRectF& box, const ControlColors& colors, bool focused, bool pressed);
/// What a stepper shows: which arrows can still step, which one is held down, and whether
/// it has the keyboard focus.
struct StepperLook {
    bool canRise = true;
    bool canFall = true;
    bool risePressed = false;
    bool fallPressed = false;
    bool focused = false;
};
/// A stepper: two halves stacked in `box`, the upper rounded at its top with a chevron up,
/// the lower at its bottom with a chevron down, each with its hairline, the upper's closing
/// the middle; an arrow that cannot step is faint; the focus ring goes round both.
void stepper(QPainter& painter, const QRectF& box, const StepperLook& look, const ControlColors& colors);
/// A chevron pointing `direction`, stroked in `color`, centred in `box` at `size` points wide.
void chevron(QPainter& painter, const QRectF& box, Qt::ArrowType direction, double size, const QColor& color);
/// The drop-down list's mark: a chevron up over a chevron down.
void upDownChevrons(QPainter& painter, const QRectF& box, const QColor& color);
/// A check mark in `box`, stroked `width` wide.
void checkMark(QPainter& painter, const QRectF& box, const QColor& color, double width);
/// A check box's square: empty with a hairline, or the accent with a white mark (a bar
/// when partly checked).
void checkBox(QPainter& painter, const QRectF& box, Qt::CheckState state, const ControlColors& colors,
              bool focused);
/// How far a slider's focus ring stands out from its knob.
inline constexpr double sliderRingOutset = 2;
/// The room a focused knob keeps between its ring and the track, as every other control's
/// ring has the window round it: the track runs under the ring's edge otherwise, and a
/// track in the accent or a tint of its own stands too close to the ring's colour.
inline constexpr double sliderRingGap = 2;
/// How far along the track from the centre of a focused knob `diameter` wide the track
/// stays away: the knob, its ring and the gap.
inline constexpr double sliderFocusClearance(double diameter) {
    return diameter / 2 + sliderRingOutset + sliderRingGap;
}
/// A slider's track across `groove`, thin and centred, filled with the accent up to `fillTo`
/// (a coordinate along the track; from the start, or from the end when `fromEnd`). With a
/// `clearance`, the track leaves that far on either side of `fillTo` empty.
void sliderTrack(QPainter& painter, const QRectF& groove, Qt::Orientation orientation, double fillTo,
                 bool fromEnd, const ControlColors& colors, double clearance = 0);
/// A slider's round handle inscribed in `box`, with the focus ring `sliderRingOutset` off it.
void sliderHandle(QPainter& painter, const QRectF& box, const ControlColors& colors, bool focused,
                  bool pressed);
/// A scroll bar's capsule thumb inside `box`, with no groove.
void scrollThumb(QPainter& painter, const QRectF& box, Qt::Orientation orientation,
                 const ControlColors& colors, bool active);
/// A menu's, popup's or tooltip's panel with its hairline edge.
void panel(QPainter& painter, const QRectF& box, const ControlColors& colors);
/// The highlight of the menu item under the pointer.
void menuHighlight(QPainter& painter, const QRectF& box, const ControlColors& colors);
/// A separator line across the middle of `box`, along `orientation`.
void separator(QPainter& painter, const QRectF& box, Qt::Orientation orientation,
               const ControlColors& colors);

}  // namespace ControlPaint
}  // namespace halvex
