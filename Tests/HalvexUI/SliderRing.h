#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/KeyboardFocus.h"

namespace halvex::test {

/// One side of the ring round a slider's knob: what lies next to it there, and how far the
/// ring stands out from it.
struct RingSide {
    std::string name;
    double contrast;
};

/// How the focus ring round the knob of `slider` (a horizontal one) stands out, as `window`
/// draws it now, from what lies just outside it along the track either way, above and below
/// it, and from its lining inside: each read on the middle row or column through the knob.
inline std::vector<RingSide> sliderRingSides(QWidget& window, const QSlider& slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    const QRectF knob =
        QRectF(slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider))
            .translated(slider.mapTo(&window, QPoint(0, 0)));
    const int x = static_cast<int>(knob.center().x());
    const int y = static_cast<int>(knob.center().y());
    // The ring's outer edge, off the knob's centre; the pixels on either side of it.
    const int outer = static_cast<int>(knob.width() / 2 + ControlPaint::sliderRingOutset);
    const QImage image = window.grab().toImage();
    const auto side = [&image](const char* name, QPoint ring, QPoint next) {
        return RingSide{name, contrastRatio(image.pixelColor(ring), image.pixelColor(next))};
    };
    return {
        side("the track before the knob", {x - outer, y}, {x - outer - 1, y}),
        side("the track after the knob", {x + outer - 1, y}, {x + outer, y}),
        side("above the knob", {x, y - outer}, {x, y - outer - 1}),
        side("below the knob", {x, y + outer - 1}, {x, y + outer}),
        side("its lining", {x, y - outer}, {x, y - outer + 2}),
    };
}

/// Gives `slider` the focus from the keyboard in `window`, and checks in both appearances that
/// the ring round its knob stands at 3:1 or more against every side.
inline void expectSliderRingStandsOut(QWidget& window, QSlider& slider) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    slider.setFocus(Qt::TabFocusReason);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        window.setPalette(paletteFor(appearance));
        processPostedEvents();
        ASSERT_TRUE(KeyboardFocus::shown(slider));
        for (const RingSide& side : sliderRingSides(window, slider))
            EXPECT_GE(side.contrast, 3.0) << "against " << side.name;
    }
}

}  // namespace halvex::test
