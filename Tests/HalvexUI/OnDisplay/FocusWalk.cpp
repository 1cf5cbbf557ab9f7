#include "FocusWalk.h"

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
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
                     std::function<bool(const std::function<bool()>&, int)> waitFor)
    : pressTab_(std::move(pressTab)), waitFor_(std::move(waitFor)) {}

bool FocusWalk::press() {
    const QWidget* before = QApplication::focusWidget();
    pressTab_();
    return waitFor_([&] { return QApplication::focusWidget() != before; }, 3000);
}

std::vector<FocusStop> FocusWalk::round(int most) {
    std::vector<FocusStop> stops;
    // Each stop's picture with the focus, until the focus is somewhere else: not on it and
    // not inside it, where a container would draw its control's ring.
    std::vector<std::pair<std::size_t, QImage>> waiting;
    for (int presses = 0; presses < most; ++presses) {
        if (!press()) break;
        QWidget* focus = QApplication::focusWidget();
        std::erase_if(waiting, [&](const std::pair<std::size_t, QImage>& held) {
            QWidget* left = stops[held.first].widget;
            if (left == nullptr) return true;
            if (left == focus || left->isAncestorOf(focus)) return false;
            stops[held.first].ring = ringBetween(held.second, picture(*left));
            return true;
        });
        if (focus == nullptr || (!stops.empty() && stops.front().widget == focus)) break;
        FocusStop stop;
        stop.widget = focus;
        stop.name = accessibleName(*focus);
        stop.shown = KeyboardFocus::shown(*focus);
        waiting.emplace_back(stops.size(), picture(*focus));
        stops.push_back(std::move(stop));
    }
    return stops;
}

bool FocusWalk::tabTo(const QWidget& control, int most) {
    const auto there = [&] {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &control || control.isAncestorOf(focus));
    };
    for (int presses = 0; presses < most && !there(); ++presses) {
        if (!press()) break;
    }
    return there();
}

std::string accessibleName(const QWidget& widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget));
    return face ? face->text(QAccessible::Name).toStdString() : std::string();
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
