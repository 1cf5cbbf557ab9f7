#include "Halvex/History/TimeAxis.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace halvex {
namespace {

constexpr double minute = 60;
constexpr double hour = 3600;
constexpr double day = 86400;

constexpr std::array<double, 12> allSteps{15 * minute, 30 * minute, hour,    2 * hour, 3 * hour, 6 * hour,
                                          12 * hour,   day,         2 * day, 3 * day,  7 * day,  14 * day};
/// Where the whole days start in `allSteps`.
constexpr std::size_t firstDayStep = 7;

/// Days since 1970-01-01 of a Gregorian date (Howard Hinnant's algorithm).
long long daysFromCivil(long long year, unsigned month, unsigned dayOfMonth) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + dayOfMonth - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

/// The moment whose local time is `local` (seconds as if the zone were UTC).
Date fromLocal(double local, const Calendar& calendar, double offsetNear) {
    // The offset is read again at the answer, so that a boundary past a change of
    // daylight-saving time still lands on the local hour.
    const Date guess = Date::fromUnix(local - offsetNear);
    return Date::fromUnix(local - utcOffset(calendar, guess));
}

std::vector<Date> boundaries(double step, Date first, Date last, const Calendar& calendar) {
    std::vector<Date> found;
    const double offset = utcOffset(calendar, first);
    const double localStart = first.unixTime() + offset;
    const double localEnd = last.unixTime() + utcOffset(calendar, last);
    // Whole-day steps count days from the epoch, so the marks stay put as the window slides.
    for (double local = std::ceil(localStart / step) * step; local <= localEnd; local += step) {
        const Date moment = fromLocal(local, calendar, offset);
        if (moment >= first && moment <= last) found.push_back(moment);
        if (found.size() > TimeAxis::maxMarks) break;
    }
    return found;
}

}  // namespace

double utcOffset(const Calendar& calendar, Date date) {
    const auto parts = calendar.components(date);
    if (!parts) return 0;
    const double local = static_cast<double>(daysFromCivil(parts->year, static_cast<unsigned>(parts->month),
                                                           static_cast<unsigned>(parts->day))) *
                             day +
                         parts->hour * hour + parts->minute * minute + parts->second;
    // Whole minutes: the fraction of the second the calendar drops is not an offset.
    return std::round((local - date.unixTime()) / minute) * minute;
}

std::span<const double> TimeAxis::steps(ChartRange range) {
    const std::span<const double> all(allSteps);
    return range == ChartRange::d7 ? all.subspan(firstDayStep) : all;
}

std::string TimeAxis::label(Date time, ChartRange range, const Calendar& calendar) {
    const auto parts = calendar.components(time);
    if (!parts) return {};
    if (range == ChartRange::d7) {
        static constexpr std::array<const char*, 7> weekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        return parts->weekday >= 1 && parts->weekday <= 7 ? weekdays[parts->weekday - 1] : "";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", parts->hour, parts->minute);
    return text;
}

TimeAxis TimeAxis::of(Date first, Date last, ChartRange range, const Calendar& calendar) {
    TimeAxis axis{first, last, {}};
    if (last < first) std::swap(axis.start, axis.end);
    if (axis.end - axis.start < minimumSpan) {
        const Date middle = axis.start + (axis.end - axis.start) / 2;
        axis.start = middle - minimumSpan / 2;
        axis.end = middle + minimumSpan / 2;
    }
    for (const double step : steps(range)) {
        const auto found = boundaries(step, axis.start, axis.end, calendar);
        if (found.size() > maxMarks) continue;
        for (const Date moment : found) axis.marks.push_back({moment, label(moment, range, calendar)});
        break;
    }
    // A history shorter than the finest step may hold no boundary at all: its ends are
    // marked instead, so that the chart never goes without a time or a grid line.
    if (axis.marks.empty()) {
        axis.marks.push_back({axis.start, label(axis.start, range, calendar)});
        TimeMark end{axis.end, label(axis.end, range, calendar)};
        if (end.label != axis.marks.front().label) axis.marks.push_back(std::move(end));
    }
    return axis;
}

std::vector<bool> keepApart(std::span<const std::pair<double, double>> extents, double gap) {
    std::vector<bool> kept(extents.size(), false);
    bool any = false;
    double lastEnd = 0;
    for (std::size_t index = 0; index < extents.size(); ++index) {
        if (any && extents[index].first < lastEnd + gap) continue;
        kept[index] = true;
        any = true;
        lastEnd = extents[index].second;
    }
    return kept;
}

}  // namespace halvex
