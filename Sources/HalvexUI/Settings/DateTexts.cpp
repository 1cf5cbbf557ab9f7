/*
 * Both formatters split the date through the calendar they are given and share one clock format,
 * so a time reads the same with or without its date.
 */
#include "HalvexUI/Settings/DateTexts.h"

#include <array>

#include "Platform/Calendar.h"

namespace halvex {
namespace {

// Pads to a minimum of two digits: 5 gives "05", 14 stays "14".
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString clock(const CalendarComponents& c) {
    return twoDigits(c.hour) + QLatin1Char(':') + twoDigits(c.minute);
}

}  // namespace

QString timeOfDayText(const Calendar& calendar, Date date) {
    const auto components = calendar.components(date);
    return components ? clock(*components) : QString();
}

QString dateTimeText(const Calendar& calendar, Date date) {
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto c = calendar.components(date);
    // Months count from 1 and the array from 0, so March (3) reads months[2]; the range check
    // keeps that index in bounds.
    if (!c || c->month < 1 || c->month > 12) return QString();
    return QStringLiteral("%1 %2 %3, ").arg(c->day).arg(QLatin1String(months[c->month - 1])).arg(c->year) +
           clock(*c);
}

}  // namespace halvex
