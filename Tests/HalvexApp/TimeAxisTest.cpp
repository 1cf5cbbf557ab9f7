/*
 * Checks where a history chart puts its time marks and how it labels them. A start, an end, a
 * range and a calendar go in; an axis comes out with its own ends and a list of labelled moments.
 * Expected labels are in the calendar's local time, while the inputs are hours counted from one
 * fixed UTC midnight. The last test covers the separate step that drops labels too close to their
 * neighbour.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Halvex/History/TimeAxis.h"

namespace halvex {
namespace {

/// Wednesday 11 March 2026, 00:00 UTC.
constexpr double march11 = 1773187200;

// Fractions give minutes, and values past 24 run into later days: 9 + 5 / 60.0 is 09:05 on
// Wednesday and 33 is 09:00 on Thursday.
Date utc(double hours) {
    return Date::fromUnix(march11 + hours * 3600);
}

std::vector<std::string> labels(const TimeAxis& axis) {
    std::vector<std::string> out;
    for (const auto& mark : axis.marks) out.push_back(mark.label);
    return out;
}

TEST(TimeAxisTest, MarksOnLocalBoundaries) {
    const FixedOffsetCalendar utcCalendar(0);
    const FixedOffsetCalendar india(5 * 3600 + 1800);
    const FixedOffsetCalendar pacific(-8 * 3600);
    struct Case {
        const char* name;
        const Calendar& calendar;
        ChartRange range;
        double from;
        double to;
        std::vector<std::string> labels;
    };
    // No row expects more than three marks. From 9 to 12 an hourly step would hit 9, 10, 11 and
    // 12, so the step grows to two hours and leaves 10 and 12; starting at 09:05 loses the 9, and
    // hourly fits again. Boundaries are local: 9 to 12 UTC is 14:30 to 17:30 at +5:30, hence 15,
    // 16 and 17.
    const std::vector<Case> cases = {
        {"three hours on the hour: hourly would be four",
         utcCalendar,
         ChartRange::h3,
         9,
         12,
         {"10:00", "12:00"}},
        {"just under three hours: hourly",
         utcCalendar,
         ChartRange::h3,
         9 + 5 / 60.0,
         12,
         {"10:00", "11:00", "12:00"}},
        {"forty minutes: quarter hours", utcCalendar, ChartRange::h3, 9.1, 9.8, {"09:15", "09:30", "09:45"}},
        {"an hour and a half: half hours",
         utcCalendar,
         ChartRange::h3,
         9.1,
         10.6,
         {"09:30", "10:00", "10:30"}},
        {"twelve hours: six-hourly", utcCalendar, ChartRange::h12, 0.5, 12.5, {"06:00", "12:00"}},
        {"a day: twelve-hourly, 24-hour clock",
         utcCalendar,
         ChartRange::h24,
         8.99,
         32.99,
         {"12:00", "00:00"}},
        {"the zone's own hours", india, ChartRange::h3, 9, 12, {"15:00", "16:00", "17:00"}},
        {"a zone behind UTC, across midnight", pacific, ChartRange::h12, 2, 14, {"18:00", "00:00", "06:00"}},
        {"a week: weekdays, every third day", utcCalendar, ChartRange::d7, 9, 9 + 7 * 24, {"Sat", "Tue"}},
        {"a day in the week's range: its midnight", utcCalendar, ChartRange::d7, 9, 33, {"Thu"}},
        {"the week's range without a midnight: its day, once", utcCalendar, ChartRange::d7, 9, 12, {"Wed"}},
        {"a minute: the quarter hour it starts on", utcCalendar, ChartRange::h3, 9, 9 + 1 / 60.0, {"09:00"}},
        {"no boundary inside: its ends", utcCalendar, ChartRange::h3, 9.01, 9.2, {"09:00", "09:12"}},
        {"the first minutes of history: its ends",
         utcCalendar,
         ChartRange::h3,
         9 + 1 / 60.0,
         9 + 14 / 60.0,
         {"09:01", "09:14"}},
        {"no boundary inside a day's range: its ends",
         pacific,
         ChartRange::h24,
         9 + 20 / 60.0,
         9 + 25 / 60.0,
         {"01:20", "01:25"}},
    };
    for (const auto& c : cases) {
        const TimeAxis axis = TimeAxis::of(utc(c.from), utc(c.to), c.range, c.calendar);
        EXPECT_EQ(labels(axis), c.labels) << c.name;
        // The ends are kept exactly as given and not rounded out to a boundary, even for the
        // shortest span here, one minute.
        EXPECT_EQ(axis.start, utc(c.from)) << c.name;
        EXPECT_EQ(axis.end, utc(c.to)) << c.name;
        for (const auto& mark : axis.marks) {
            // Marks may sit on either end, so both comparisons are inclusive.
            EXPECT_GE(mark.time, axis.start) << c.name;
            EXPECT_LE(mark.time, axis.end) << c.name;
        }
    }
}

TEST(TimeAxisTest, OneMomentIsWidenedAroundItself) {
    const FixedOffsetCalendar calendar(0);
    const TimeAxis axis = TimeAxis::of(utc(9), utc(9), ChartRange::h3, calendar);
    // A span of zero would leave nothing to scale by, so half the minimum is added on each side
    // and the moment stays in the middle.
    EXPECT_EQ(axis.end - axis.start, TimeAxis::minimumSpan);
    EXPECT_EQ(axis.start, utc(9) - TimeAxis::minimumSpan / 2);
    EXPECT_EQ(labels(axis), std::vector<std::string>{"09:00"});
}

TEST(TimeAxisTest, WeekdaysFromSundayToSaturday) {
    const FixedOffsetCalendar calendar(0);
    const std::vector<std::string> expected = {"Wed", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue"};
    for (int day = 0; day < 7; ++day) {
        // Hour 13 keeps well clear of midnight. The range picks the form of the label: a weekday
        // for the week, a clock time for the day.
        EXPECT_EQ(TimeAxis::label(utc(day * 24 + 13), ChartRange::d7, calendar), expected[day]);
        EXPECT_EQ(TimeAxis::label(utc(day * 24 + 13.5), ChartRange::h24, calendar), "13:30");
    }
}

TEST(TimeAxisTest, OffsetsOfTheCalendar) {
    EXPECT_EQ(utcOffset(FixedOffsetCalendar(0), utc(5)), 0);
    // Offsets are in seconds east of UTC: 5.5 hours are 19800, and eight hours behind are -28800.
    EXPECT_EQ(utcOffset(FixedOffsetCalendar(19800), utc(5)), 19800);
    EXPECT_EQ(utcOffset(FixedOffsetCalendar(-28800), utc(5)), -28800);
}

TEST(TimeAxisTest, OverlappingLabelsAreDroppedGreedily) {
    const std::vector<std::pair<double, double>> extents = {{0, 20}, {15, 35}, {26, 40}, {44, 60}, {61, 70}};
    // Each extent is measured against the last one kept, with a gap of at least 4. The second
    // starts at 15, before 20, and is dropped; the third is then compared with 20, not 35, and
    // stays. 44 is exactly 4 past 40 and stays, while 61 is only 1 past 60 and goes.
    EXPECT_EQ(keepApart(extents, 4), (std::vector<bool>{true, false, true, true, false}));
    EXPECT_TRUE(keepApart({}, 4).empty());
}

}  // namespace
}  // namespace halvex
