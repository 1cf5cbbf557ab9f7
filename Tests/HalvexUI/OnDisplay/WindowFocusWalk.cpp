#include "WindowFocusWalk.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "HalvexUI/Views/ControlPaint.h"

namespace halvex::test {
namespace {

/// How many pixels of `picture` are drawn in `color`, give or take the edges' smoothing.
int pixelsOf(const QImage& picture, const QColor& color) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor at = picture.pixelColor(x, y);
            count += std::abs(at.red() - color.red()) + std::abs(at.green() - color.green()) +
                         std::abs(at.blue() - color.blue()) <
                     30;
        }
    }
    return count;
}

/// The ring's pixels in `widget` as it draws itself now.
int ringPixels(QWidget& widget) {
    return pixelsOf(widget.grab().toImage(), ControlColors::of(widget.palette()).focus);
}

/// The ring runs round at least a small control's two long sides, two points wide.
constexpr int ringMinimum = 40;

}  // namespace

void WindowFocusWalk::press(unsigned key) {
    input->key(key);
    // Apart from the next: Qt's X platform takes a release and a press of one key in the
    // same millisecond for the key held down, and a time box steps on by itself while a key
    // is held.
    rest(200);
}

std::string WindowFocusWalk::accessibleName(QWidget& widget) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&widget);
    if (shown == nullptr) return {};
    // A label that names it comes first: this platform names a drop-down list by its entry.
    for (const auto& [label, relation] : shown->relations(QAccessible::Label)) {
        if (label != nullptr) return label->text(QAccessible::Name).toStdString();
    }
    // A list is read by the item it stands on.
    if (QAccessibleInterface* item = shown->focusChild(); item && item != shown)
        return item->text(QAccessible::Name).toStdString();
    return shown->text(QAccessible::Name).toStdString();
}

std::vector<WalkedStop> WindowFocusWalk::walk(int limit) {
    struct Met {
        WalkedStop stop;
        int ringWhileFocused = 0;
    };
    std::vector<Met> met;
    const auto metAlready = [&met](const QWidget* widget) {
        return std::find_if(met.begin(), met.end(),
                            [widget](const Met& m) { return m.stop.widget == widget; });
    };
    bool round = false;
    for (int step = 0; step < limit; ++step) {
        QWidget* before = QApplication::focusWidget();
        input->key(XInput::tab);
        // A time box takes Tab from its hours to its minutes first: the focus stays.
        waitFor([&] { return QApplication::focusWidget() != before; }, 1000);
        rest(100);
        QWidget* now = QApplication::focusWidget();
        if (now == before) continue;
        // Leaving a stop: how it looks without the focus.
        if (before != nullptr) {
            if (auto left = metAlready(before); left != met.end())
                left->stop.ring = left->ringWhileFocused - ringPixels(*before) >= ringMinimum;
        }
        // Round to the beginning, and on past it once, to see the first stop without the focus.
        if (round || now == nullptr) break;
        if (metAlready(now) != met.end()) {
            round = true;
            continue;
        }
        met.push_back({{now, accessibleName(*now), false}, ringPixels(*now)});
    }
    std::vector<WalkedStop> stops;
    for (const Met& m : met) stops.push_back(m.stop);
    return stops;
}

std::vector<WalkedStop> WindowFocusWalk::walkFrom(const std::string& first, int limit) {
    std::vector<WalkedStop> stops = walk(limit);
    const auto start =
        std::find_if(stops.begin(), stops.end(), [&first](const WalkedStop& s) { return s.name == first; });
    if (start != stops.end()) std::rotate(stops.begin(), start, stops.end());
    return stops;
}

bool WindowFocusWalk::tabTo(const QWidget& control) {
    const auto there = [&] {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &control || control.isAncestorOf(focus));
    };
    for (int step = 0; step < 80 && !there(); ++step) {
        const QWidget* before = QApplication::focusWidget();
        input->key(XInput::tab);
        waitFor([&] { return QApplication::focusWidget() != before; }, 1000);
    }
    return there();
}

void WindowFocusWalk::expectStops(const std::vector<std::string>& labels) {
    ASSERT_FALSE(labels.empty());
    std::vector<std::string> names, ringless;
    for (const WalkedStop& stop : walkFrom(labels.front())) {
        names.push_back(stop.name);
        if (!stop.ring) ringless.push_back(stop.name);
    }
    EXPECT_EQ(names, labels);
    EXPECT_EQ(ringless, std::vector<std::string>{}) << "stops that showed no ring";
}

void WindowFocusWalk::closeWindow(QWidget& window) {
    window.close();
    ASSERT_TRUE(waitFor([&] { return !window.isVisible(); }));
}

}  // namespace halvex::test
