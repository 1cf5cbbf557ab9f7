#pragma once

#include "Platform/Date.h"

namespace halvex {

/// The start of the calendar day that holds `date`, in the local time zone.
/// A date that the system cannot place in a day (not finite, or beyond the
/// range of the C library's time) is returned unchanged.
Date startOfLocalDay(Date date);

}  // namespace halvex
