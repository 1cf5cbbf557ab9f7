/*
 * Puts time spans into English words in two separate ways. A date relative to now is told by the
 * largest unit that fits, rounded down, and a countdown by its largest unit and the one after it.
 * Both search a table that runs from the largest unit to the smallest and stop at the first with a
 * count of at least 1.
 */
#include "HalvexUI/Popover/RelativeTimeText.h"

#include <array>
#include <cmath>

namespace halvex {
namespace {

struct Unit {
    double seconds;
    const char* singular;
    const char* plural;
    /// The word for one unit back and ahead, when the language has one.
    const char* last;
    const char* next;
};

constexpr double minute = 60, hour = 3600, day = 86400;

// The order matters, as the first unit that fits wins. Months are 30 days and years 365, whatever
// the calendar: 360 days back reads "12 months ago".
constexpr std::array<Unit, 7> units = {{
    {365 * day, "year", "years", "last year", "next year"},
    {30 * day, "month", "months", "last month", "next month"},
    {7 * day, "week", "weeks", "last week", "next week"},
    {day, "day", "days", "yesterday", "tomorrow"},
    {hour, "hour", "hours", nullptr, nullptr},
    {minute, "minute", "minutes", nullptr, nullptr},
    {1, "second", "seconds", nullptr, nullptr},
}};

}  // namespace

QString relativeDateText(Date date, Date now) {
    const double offset = date - now;
    const double distance = std::fabs(offset);
    if (!std::isfinite(distance) || distance < 1) return QStringLiteral("now");
    const bool past = offset < 0;
    for (const Unit& unit : units) {
        // Rounded down on elapsed time, not on calendar days: 47 hours back is 1 day, so
        // "yesterday".
        const auto count = static_cast<long long>(std::floor(distance / unit.seconds));
        if (count < 1) continue;
        if (count == 1 && unit.last) return QString::fromLatin1(past ? unit.last : unit.next);
        const QString amount = QString::number(count) + QLatin1Char(' ') +
                               QString::fromLatin1(count == 1 ? unit.singular : unit.plural);
        return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

QString countdownText(double seconds) {
    // Non-finite input is sorted out before the cast, which is undefined for it; negative input
    // counts as 0 too.
    const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    struct Part {
        long long size;
        const char* singular;
        const char* plural;
    };
    constexpr std::array<Part, 4> parts = {
        {{86400, "day", "days"}, {3600, "hr", "hr"}, {60, "min", "min"}, {1, "sec", "sec"}}};
    const auto words = [](long long count, const Part& part) {
        return QString::number(count) + QLatin1Char(' ') +
               QString::fromLatin1(count == 1 ? part.singular : part.plural);
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const long long count = total / parts[i].size;
        if (count == 0) continue;
        QString text = words(count, parts[i]);
        // The largest unit and the one right after it, nothing finer.
        if (i + 1 < parts.size()) {
            // 7140 s is 1 hr with 3540 s over, so "1 hr, 59 min". A zero here ends the text: 3605
            // s reads "1 hr", without the 5 sec.
            const long long next = total % parts[i].size / parts[i + 1].size;
            if (next > 0) text += QStringLiteral(", ") + words(next, parts[i + 1]);
        }
        return text;
    }
    return QStringLiteral("0 sec");
}

}  // namespace halvex
