#pragma once

#include <QString>
#include <optional>

#include "Platform/Date.h"

namespace halvex {

class Calendar;

/// The time of day of `date` on `calendar`, "HH:mm" (for example 14:05); empty
/// when the calendar cannot place it.
QString timeOfDayText(const Calendar& calendar, Date date);
/// The date with its time, "d MMM yyyy, HH:mm" in English month names (for example
/// 7 Mar 2026, 09:05); empty when the calendar cannot place it.
QString dateTimeText(const Calendar& calendar, Date date);

}  // namespace halvex
