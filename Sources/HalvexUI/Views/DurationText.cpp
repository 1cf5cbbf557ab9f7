/*
 * Splits a minute count into hours and remainder, then picks one of three forms: 125 gives "2h
 * 5m".
 */
#include "HalvexUI/Views/DurationText.h"

namespace halvex {

QString formatMinutes(int minutes) {
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (minutes < 60) return QString::number(rest) + QLatin1Char('m');
    if (rest == 0) return QString::number(hours) + QLatin1Char('h');
    return QStringLiteral("%1h %2m").arg(hours).arg(rest);
}

}  // namespace halvex
