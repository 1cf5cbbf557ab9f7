/*
 * Turns the updater's state into the words, flags and button that the about pane shows. State::of
 * reads the updater's values into a plain struct along with the time, and UpdateSummary::of
 * decides from that struct alone. An available update is handled first and returns early. The
 * remaining cases share one button and are tried in order, the first match winning.
 */
#include "HalvexUI/Settings/UpdateSummary.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "Halvex/Model/AutomaticUpdates.h"
#include "HalvexUI/Popover/RelativeTimeText.h"

namespace halvex {
namespace {

QString lastCheckText(const UpdateSummary::State& s) {
    return s.lastCheck ? QStringLiteral("Last checked ") + UpdateSummary::relative(*s.lastCheck, s.now)
                       : QStringLiteral("No successful check yet");
}

// Automatic checks being off wins over a next check date that may still be set. With them on and
// no date the result is empty, and joined then leaves out the separator as well.
std::optional<QString> scheduleText(const UpdateSummary::State& s, bool retrying) {
    if (!s.automatic) return QStringLiteral("Automatic checks are off");
    if (!s.nextCheck) return std::nullopt;
    return (retrying ? QStringLiteral("Retrying ") : QStringLiteral("Next check ")) +
           UpdateSummary::relative(*s.nextCheck, s.now);
}

QString joined(const UpdateSummary::State& s, bool retrying) {
    QString text = lastCheckText(s);
    if (const auto schedule = scheduleText(s, retrying)) text += QStringLiteral(" · ") + *schedule;
    return text;
}

/// The first `count` lines of `text`.
QString firstLines(const QString& text, int count) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > count) lines = lines.mid(0, count);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

UpdateSummary::State UpdateSummary::State::of(const AutomaticUpdates& updater, bool hasSigningKey, Date now) {
    return {updater.available.get(),
            updater.phase.get(),
            updater.isChecking.get(),
            updater.lastCheck.get(),
            updater.lastFailure.get(),
            updater.nextCheck.get(),
            updater.automatic(),
            hasSigningKey,
            now};
}

UpdateSummary UpdateSummary::of(const State& s) {
    UpdateSummary summary;
    if (s.available) {
        summary.kind = Case::offered;
        summary.headline =
            QStringLiteral("Version %1 is available").arg(QString::fromStdString(s.available->version));
        // A failed phase takes the place of the notes, so an offer shows its warning or its notes,
        // not both.
        if (s.phase.kind == UpdatePhase::Kind::failed)
            summary.warning = QString::fromStdString(s.phase.message);
        else if (s.available->notes && !s.available->notes->empty())
            summary.notes = firstLines(QString::fromStdString(*s.available->notes), noteLines);
        summary.button = installLabel(s.phase);
        summary.buttonEnabled = !s.phase.isBusy();
        return summary;
    }
    summary.button = QStringLiteral("Check Now");
    summary.buttonEnabled = !s.isChecking && s.hasSigningKey;
    // The order decides what is shown when several hold: a missing key outranks everything below,
    // and a running check hides the failure of an earlier one.
    if (!s.hasSigningKey) {
        summary.kind = Case::noSigningKey;
        summary.headline = QStringLiteral("Update checks are unavailable in this build.");
        summary.footnote = QStringLiteral("It has no update signing key, so it couldn't verify a download.");
    } else if (s.isChecking) {
        summary.kind = Case::checking;
        summary.spinner = true;
        summary.headline = QStringLiteral("Checking for updates…");
        summary.headlineSecondary = true;
    } else if (s.lastFailure) {
        summary.kind = Case::failed;
        summary.warning = QString::fromStdString(s.lastFailure->message);
        // Reads like "Last checked … · Retrying …", or ends in "Automatic checks are off" when no
        // retry will come by itself.
        summary.footnote = joined(s, true);
    } else if (!s.lastCheck) {
        summary.kind = Case::notChecked;
        summary.headline = QStringLiteral("Not checked yet.");
        summary.headlineSecondary = true;
        if (!s.automatic) summary.footnote = QStringLiteral("Automatic checks are off.");
    } else {
        summary.kind = Case::upToDate;
        summary.headline = QStringLiteral("Halvex is up to date.");
        summary.footnote = joined(s, false);
    }
    return summary;
}

QString UpdateSummary::installLabel(const UpdatePhase& phase) {
    switch (phase.kind) {
        case UpdatePhase::Kind::idle:
            return QStringLiteral("Install and Relaunch");
        case UpdatePhase::Kind::downloading: {
            // Cut, not rounded: 99.9 % is not yet done.
            const double percent =
                std::isfinite(phase.progress) ? std::clamp(phase.progress, 0.0, 1.0) * 100 : 0;
            // A progress of 0.456 gives 45, and 1.7 is clamped to 1 and gives 100. NaN and
            // infinities count as 0, because converting them to int is undefined. Only %1 is
            // replaced, so the last % stays as the percent sign.
            return QStringLiteral("Downloading… %1%").arg(static_cast<int>(std::floor(percent)));
        }
        case UpdatePhase::Kind::installing:
            return QStringLiteral("Installing…");
        case UpdatePhase::Kind::failed:
            return QStringLiteral("Try Again");
    }
    return {};
}

QString UpdateSummary::relative(Date date, Date now) {
    const double offset = date - now;
    // An offset of 30 seconds gives "shortly" and one of -30 gives "just now", as does exactly 0.
    // From 60 seconds either way the relative phrase takes over.
    if (std::fabs(offset) < 60) return offset > 0 ? QStringLiteral("shortly") : QStringLiteral("just now");
    return relativeDateText(date, now);
}

}  // namespace halvex
