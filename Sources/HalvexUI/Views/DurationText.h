#pragma once

#include <QString>

namespace halvex {

/// A short duration: minutes below an hour ("45m"), whole hours ("2h"), or
/// hours and minutes ("1h 30m"). Division truncates towards zero, so a
/// negative count keeps its sign in the remainder ("-5m").
QString formatMinutes(int minutes);

}  // namespace halvex
