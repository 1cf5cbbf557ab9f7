#pragma once

#include <span>
#include <string>
#include <vector>

#include "Halvex/History/ChartRange.h"
#include "Platform/Calendar.h"
#include "Platform/Date.h"

namespace halvex {

/// One labelled moment on a chart's time axis.
struct TimeMark {
    Date time;
    std::string label;
    bool operator==(const TimeMark&) const = default;
};

/// A chart's horizontal scale: from `start` to `end`, and the marks on it.
struct TimeAxis {
    Date start;
    Date end;
    std::vector<TimeMark> marks;
    bool operator==(const TimeAxis&) const = default;

    /// At most this many marks.
    static constexpr std::size_t maxMarks = 3;
    /// A span shorter than this is widened around its middle, so that one moment still has a width.
    static constexpr double minimumSpan = 60;

    /// The axis over `first`…`last` for `range`, in `calendar`'s zone. Marks sit on
    /// local boundaries of 15 or 30 minutes, 1, 2, 3, 6 or 12 hours or whole days
    /// (the finest that gives at most three); the seven-day range marks only days,
    /// by weekday ("Mon"), the others read "HH:mm" (24-hour). Where no boundary falls
    /// inside, the axis's two ends are marked (one, when both read the same).
    static TimeAxis of(Date first, Date last, ChartRange range, const Calendar& calendar);

    /// The steps between marks, finest first, in seconds; from `days` on, whole days.
    static std::span<const double> steps(ChartRange range);
    /// The marks' label for `time`: "Mon" for the seven-day range, else "14:05".
    static std::string label(Date time, ChartRange range, const Calendar& calendar);
};

/// Seconds east of UTC of `calendar` at `date`; 0 when it cannot place the date.
double utcOffset(const Calendar& calendar, Date date);

/// Greedy collision handling of labels laid along a line: each label, in order,
/// is kept when it starts at least `gap` after the end of the last one kept.
/// `extents` are the labels' [start, end] pairs; the result flags which are kept.
std::vector<bool> keepApart(std::span<const std::pair<double, double>> extents, double gap);

}  // namespace halvex
