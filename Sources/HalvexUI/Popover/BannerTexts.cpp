/*
 * Turns update and session state into the words of the banners, and picks which banner the lower
 * slot gets. The functions keep no state: the current time comes in as an argument, so the same
 * input gives the same answer.
 */
#include "HalvexUI/Popover/BannerTexts.h"

#include <cmath>

#include "HalvexUI/Popover/RelativeTimeText.h"

namespace halvex::BannerTexts {

QString updateTitle(const UpdateInfo& info) {
    return QStringLiteral("Halvex ") + QString::fromStdString(info.version) + QStringLiteral(" is available");
}

QString updateDetail(const UpdatePhase& phase) {
    switch (phase.kind) {
        case UpdatePhase::Kind::downloading: {
            // Casting a NaN or infinite progress to an integer would be undefined, so it reads as
            // 0. The fraction is cut, not rounded: 0.999 shows 99%, and 100% waits for the full
            // 1.0.
            const double percent = std::isfinite(phase.progress) ? std::trunc(phase.progress * 100) : 0;
            return QStringLiteral("Downloading… ") + QString::number(static_cast<long long>(percent)) +
                   QLatin1Char('%');
        }
        case UpdatePhase::Kind::installing:
            return QStringLiteral("Verifying and installing…");
        case UpdatePhase::Kind::failed:
            return QString::fromStdString(phase.message);
        case UpdatePhase::Kind::idle:
            break;
    }
    return QStringLiteral("Installs and relaunches in a few seconds");
}

QString installTitle(const UpdatePhase& phase) {
    return phase.isBusy() ? QStringLiteral("Updating…") : QStringLiteral("Install");
}

QString staleDetail(const std::optional<Date>& lastCheck, const UpdateCheckFailure& failure, Date now) {
    const QString first =
        lastCheck ? QStringLiteral("Last checked ") + relativeDateText(*lastCheck, now) + QLatin1Char('.')
                  : QStringLiteral("No successful check yet.");
    return first + QLatin1Char(' ') + QString::fromStdString(failure.message);
}

LowerBanner lowerBanner(const std::optional<UpdateInfo>& available, bool automatic,
                        const std::optional<UpdateCheckFailure>& lastFailure, bool staleNoticeDismissed) {
    // An available update wins the slot even when the stale notice would qualify too.
    if (available) return LowerBanner::update;
    // The run's age lies between the failure's own two dates, so time passing without another
    // failed check does not raise the notice.
    if (automatic && lastFailure && lastFailure->date - lastFailure->since >= staleAfter &&
        !staleNoticeDismissed) {
        return LowerBanner::staleUpdates;
    }
    return LowerBanner::none;
}

std::optional<QString> sessionEnds(const std::optional<Date>& deadline, Date now) {
    // A deadline equal to now counts as passed, so the countdown text is asked only for a positive
    // span.
    if (!deadline || !(*deadline > now)) return std::nullopt;
    return QStringLiteral("Ends ") + countdownText(*deadline - now);
}

}  // namespace halvex::BannerTexts
