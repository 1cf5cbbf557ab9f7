#pragma once

#include <QString>
#include <optional>

#include "Halvex/Model/UpdateCheck.h"
#include "Halvex/Model/UpdateInfo.h"
#include "Platform/Date.h"

namespace halvex {

class AutomaticUpdates;

/// What the about pane says of updates, decided from the updater's state, whether
/// the build can verify downloads, and the time now.
struct UpdateSummary {
    /// The updater's state as the summary reads it.
    struct State {
        std::optional<UpdateInfo> available;
        UpdatePhase phase;
        bool isChecking = false;
        std::optional<Date> lastCheck;
        std::optional<UpdateCheckFailure> lastFailure;
        std::optional<Date> nextCheck;
        bool automatic = true;
        bool hasSigningKey = true;
        Date now;

        static State of(const AutomaticUpdates& updater, bool hasSigningKey, Date now);
    };

    enum class Case { offered, noSigningKey, checking, failed, notChecked, upToDate };

    Case kind = Case::upToDate;
    /// The first line; empty when the case has none (a failed check leads with its warning).
    QString headline;
    /// Drawn in the secondary colour.
    bool headlineSecondary = false;
    /// Shown with the warning symbol in orange; empty for none.
    QString warning;
    /// The update's notes, at most `noteLines` lines; empty for none.
    QString notes;
    /// The footnote below; empty for none.
    QString footnote;
    bool spinner = false;
    /// "Check Now" or the install label.
    QString button;
    bool buttonEnabled = false;

    static constexpr int noteLines = 4;

    static UpdateSummary of(const State& state);

    /// The install button's title for `phase`.
    static QString installLabel(const UpdatePhase& phase);
    /// `date` in words from `now`: "shortly" or "just now" within a minute, else the relative phrase.
    static QString relative(Date date, Date now);
};

}  // namespace halvex
