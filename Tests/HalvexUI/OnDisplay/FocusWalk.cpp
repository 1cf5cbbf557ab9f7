#include "FocusWalk.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "HalvexUI/Views/KeyboardFocus.h"

namespace halvex::test {
namespace {

/// A pixel the ring changed: antialiased edges and a faint shade are not it.
constexpr int changedBy = 32;

bool differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) >= changedBy || std::abs(qGreen(a) - qGreen(b)) >= changedBy ||
           std::abs(qBlue(a) - qBlue(b)) >= changedBy;
}

QImage picture(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

FocusWalk::FocusWalk(std::function<void()> pressTab,
                     std::function<bool(const std::function<bool()>&, int)> waitFor,
                     std::function<void(int)> rest)
    : pressTab_(std::move(pressTab)), waitFor_(std::move(waitFor)), rest_(std::move(rest)) {}

bool FocusWalk::press() {
    const QWidget* before = QApplication::focusWidget();
    pressTab_();
    // A time box takes Tab from its hours to its minutes first: the focus stays.
    const bool moved = waitFor_([&] { return QApplication::focusWidget() != before; }, 1000);
    // A control scrolled into view, or a row sliding, paints once more.
    rest_(100);
    return moved;
}

std::vector<FocusStop> FocusWalk::round(int most) {
    std::vector<FocusStop> stops;
    // Each stop's picture with the focus, until the focus is somewhere else: not on it and
    // not inside it, where a container would draw its control's ring.
    std::vector<std::pair<std::size_t, QImage>> waiting;
    bool roundDone = false;
    for (int presses = 0; presses < most && !(roundDone && waiting.empty()); ++presses) {
        if (!press()) continue;
        QWidget* focus = QApplication::focusWidget();
        std::erase_if(waiting, [&](const std::pair<std::size_t, QImage>& held) {
            QWidget* left = stops[held.first].widget;
            if (left == nullptr || focus == nullptr) return true;
            if (left == focus || left->isAncestorOf(focus)) return false;
            stops[held.first].ring = ringBetween(held.second, picture(*left));
            return true;
        });
        if (focus == nullptr) break;
        // Back at the beginning: on past it, until the stops still holding the focus are
        // seen without it.
        if (roundDone || (!stops.empty() && stops.front().widget == focus)) {
            roundDone = true;
            continue;
        }
        FocusStop stop;
        stop.widget = focus;
        stop.name = accessibleName(*focus);
        stop.shown = KeyboardFocus::shown(*focus);
        waiting.emplace_back(stops.size(), picture(*focus));
        stops.push_back(std::move(stop));
    }
    return stops;
}

void FocusWalk::expectRound(const std::vector<std::string>& labels, int most) {
    ASSERT_FALSE(labels.empty());
    std::vector<std::string> names;
    for (const FocusStop& stop : round(most)) {
        ASSERT_TRUE(stop.widget) << "a stop went while the keys walked";
        names.push_back(stop.name);
        const std::string kind = stop.widget->metaObject()->className();
        EXPECT_FALSE(stop.name.empty()) << "a " << kind << " has no name";
        EXPECT_TRUE(stop.shown) << stop.name << " (" << kind << ") does not show the focus";
        EXPECT_TRUE(stop.ring) << stop.name << " (" << kind << ") draws no ring";
    }
    // A Tab chain is a circle, entered wherever the focus was.
    if (const auto first = std::find(names.begin(), names.end(), labels.front()); first != names.end())
        std::rotate(names.begin(), first, names.end());
    EXPECT_EQ(names, labels);
}

bool FocusWalk::tabTo(const QWidget& control, int most) {
    const auto there = [&] {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &control || control.isAncestorOf(focus));
    };
    for (int presses = 0; presses < most && !there(); ++presses) press();
    return there();
}

std::string accessibleName(const QWidget& widget) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget));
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

bool ringBetween(const QImage& focused, const QImage& unfocused) {
    if (focused.isNull() || focused.size() != unfocused.size()) return false;
    const auto changed = [&](int x, int y) { return differs(focused.pixel(x, y), unfocused.pixel(x, y)); };
    QRect box;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (changed(x, y)) box |= QRect(x, y, 1, 1);
        }
    }
    if (box.width() < 6 || box.height() < 6) return false;
    const auto anyIn = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (changed(x, y)) return true;
            }
        }
        return false;
    };
    const QPoint middle = box.center();
    const int quarterWidth = std::max(1, box.width() / 4);
    const int quarterHeight = std::max(1, box.height() / 4);
    const bool rowEnds = anyIn(box.left(), box.left() + quarterWidth, middle.y(), middle.y()) &&
                         anyIn(box.right() - quarterWidth, box.right(), middle.y(), middle.y());
    const bool columnEnds = anyIn(middle.x(), middle.x(), box.top(), box.top() + quarterHeight) &&
                            anyIn(middle.x(), middle.x(), box.bottom() - quarterHeight, box.bottom());
    // An outline leaves the middle alone; a control that only changes its fill does not.
    const bool middleKept = !anyIn(middle.x() - 1, middle.x() + 1, middle.y() - 1, middle.y() + 1);
    return rowEnds && columnEnds && middleKept;
}

}  // namespace halvex::test
