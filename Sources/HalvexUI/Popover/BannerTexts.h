#pragma once

#include <QString>
#include <optional>

#include "Halvex/Model/AutomaticUpdates.h"
#include "HalvexCore/Engine/EngineState.h"
#include "Platform/Date.h"

namespace halvex {

/// What the home screen's banners say and when the lower ones show.
namespace BannerTexts {

/// A run of failed checks is worth a notice once it is this old.
constexpr double staleAfter = 259200;

/// The update banner's title: "Halvex 1.4 is available".
QString updateTitle(const UpdateInfo& info);
/// The update banner's second line for the install's phase.
QString updateDetail(const UpdatePhase& phase);
/// "Updating…" while a download or install runs, else "Install".
QString installTitle(const UpdatePhase& phase);

/// The stale-updates banner's second line: when the last good check was, then the failure.
QString staleDetail(const std::optional<Date>& lastCheck, const UpdateCheckFailure& failure, Date now);

/// Which banner the lower slot holds.
enum class LowerBanner { none, update, staleUpdates };
LowerBanner lowerBanner(const std::optional<UpdateInfo>& available, bool automatic,
                        const std::optional<UpdateCheckFailure>& lastFailure, bool staleNoticeDismissed);

/// "Ends 1 hr, 59 min" while the session's deadline lies ahead; none otherwise.
std::optional<QString> sessionEnds(const std::optional<Date>& deadline, Date now);

}  // namespace BannerTexts
}  // namespace halvex
