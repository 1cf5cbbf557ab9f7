#include "HalvexUI/Views/LineFrames.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

#include "HalvexUI/Views/FlowLine.h"

namespace halvex {
namespace {

QPointer<LineFrames>& instance() {
    static QPointer<LineFrames> frames;
    return frames;
}

}  // namespace

LineFrames::LineFrames(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        for (const auto& [line, interval] : lines_) line->update(line->lineStrip());
    });
}

LineFrames& LineFrames::shared() {
    if (!instance()) instance() = new LineFrames(qApp);
    return *instance();
}

LineFrames* LineFrames::existing() {
    return instance();
}

void LineFrames::add(FlowLine* line, int intervalMs) {
    const auto found =
        std::find_if(lines_.begin(), lines_.end(), [line](const auto& entry) { return entry.first == line; });
    if (found == lines_.end()) {
        lines_.emplace_back(line, intervalMs);
    } else {
        found->second = intervalMs;
    }
    pace();
}

void LineFrames::remove(const FlowLine* line) {
    std::erase_if(lines_, [line](const auto& entry) { return entry.first == line; });
    pace();
}

bool LineFrames::contains(const FlowLine* line) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [line](const auto& entry) { return entry.first == line; });
}

void LineFrames::pace() {
    if (lines_.empty()) {
        timer_.stop();
        return;
    }
    // The quickest line sets the pace: a step more often only repaints the same pixels,
    // and once that line has gone, the others' pace is enough.
    const int quickest = std::min_element(lines_.begin(), lines_.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                         })->second;
    // Started again only when the pace changes: a restart puts the next step off.
    if (!timer_.isActive() || timer_.interval() != quickest) timer_.start(quickest);
}

}  // namespace halvex
