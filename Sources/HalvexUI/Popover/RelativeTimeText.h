#pragma once

#include <QString>

#include "Platform/Date.h"

namespace halvex {

/// `date` seen from `now` in words, with named days, weeks, months and years:
/// "now", "5 minutes ago", "yesterday", "3 days ago", "last week", "in 2 hours".
QString relativeDateText(Date date, Date now);

/// A duration that counts down, in its two largest units: "1 hr, 59 min",
/// "2 days, 3 hr", "45 sec". Parts of a second are dropped; 0 reads "0 sec".
QString countdownText(double seconds);

}  // namespace halvex
