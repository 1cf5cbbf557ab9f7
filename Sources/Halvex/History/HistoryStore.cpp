/*
 * Holds the battery history in memory and derives the discharge rate from it. Each snapshot goes
 * through `record`, which skips it or appends a sample, trims the window, adds the day's health
 * entry, tells the observers and lastly saves if a write is due. Saving depends on the dirty flag
 * being set first.
 */
#include "Halvex/History/HistoryStore.h"

#include <algorithm>

#include "Platform/ApplicationSupport.h"
#include "Platform/Calendar.h"

namespace halvex {
namespace {

/// Two consecutive readings further apart than this are not one stretch of discharge.
constexpr double rateGapLimit = 900;
/// The rate needs more on-battery time than this to mean anything.
constexpr double rateMinimumSpan = 1200;

}  // namespace

HistoryStore::HistoryStore() : HistoryStore(defaultFilePath(), SystemClock::shared(), startOfLocalDay) {}

// `lastSave_` starts at the time of construction, so the first write waits for `saveSpacing` too.
// It reads `clock_`, which must stay declared before it.
HistoryStore::HistoryStore(std::string filePath, std::shared_ptr<const Clock> clock, DayStart startOfDay)
    : path_(std::move(filePath)),
      clock_(std::move(clock)),
      startOfDay_(std::move(startOfDay)),
      lastSave_(clock_->now()) {
    load();
}

std::string HistoryStore::defaultFilePath() {
    return ApplicationSupport::file("history.json");
}

void HistoryStore::record(const BatterySnapshot& snapshot) {
    if (snapshot.timestamp <= Date::distantPast()) return;
    const Date now = clock_->now();
    // A change of either flag is recorded at once; otherwise a gap of 59 seconds is skipped and
    // one of 60 is recorded.
    if (!samples_.empty() && samples_.back().plugged == snapshot.isPluggedIn &&
        samples_.back().charging == snapshot.isCharging) {
        // A clock set back makes the gap negative; recording goes on rather than
        // waiting for the clock to catch up with the last sample.
        const double gap = now - lastSample_;
        if (gap >= 0 && gap < sampleSpacing) return;
    }
    lastSample_ = now;
    samples_.push_back(HistorySample::from(snapshot, now));

    const Date cutoff = now - keptSeconds;
    // While the clock runs forward the front is the oldest sample, so the full scan runs only once
    // something has expired.
    if (samples_.front().t < cutoff) {
        std::erase_if(samples_, [cutoff](const HistorySample& sample) { return sample.t < cutoff; });
    }
    recordHealth(snapshot, now);
    dirty_ = true;
    notify();

    const double sinceSave = now - lastSave_;
    // A negative age means the clock was set back; saving then resets `lastSave_` to the new time.
    if (sinceSave > saveSpacing || sinceSave < 0) save();
}

void HistoryStore::recordHealth(const BatterySnapshot& snapshot, Date now) {
    if (!snapshot.fullChargeCapacitymAh || !snapshot.designCapacitymAh || *snapshot.designCapacitymAh < 1)
        return;
    const Date day = startOfDay_(now);
    // The day's first usable reading stands; later ones that day are ignored.
    if (!health_.empty() && health_.back().day == day) return;
    health_.push_back(
        HealthSample{day, *snapshot.fullChargeCapacitymAh, *snapshot.designCapacitymAh, snapshot.cycleCount});
    if (health_.size() > healthLimit) {
        health_.erase(health_.begin(), health_.end() - static_cast<std::ptrdiff_t>(healthLimit));
    }
}

std::vector<HistorySample> HistoryStore::samples(double since) const {
    const Date cutoff = clock_->now() - since;
    const auto first = std::find_if(samples_.begin(), samples_.end(),
                                    [cutoff](const HistorySample& sample) { return sample.t >= cutoff; });
    return std::vector<HistorySample>(first, samples_.end());
}

// Sums time and drop over neighbouring pairs that are both on battery. Six readings 300 seconds
// apart falling from 80 to 75 give 1500 seconds and a drop of 5, so 5 / (1500 / 3600) = 12 percent
// per hour.
std::optional<double> HistoryStore::dischargeRatePerHour(double window) const {
    const auto recent = samples(window);
    double seconds = 0;
    double drop = 0;
    for (std::size_t index = 1; index < recent.size(); ++index) {
        const auto& earlier = recent[index - 1];
        const auto& later = recent[index];
        if (earlier.plugged || later.plugged) continue;
        const double gap = later.t - earlier.t;
        if (!(gap > 0 && gap < rateGapLimit)) continue;
        seconds += gap;
        // A rise between two readings counts against the drop.
        drop += earlier.pct - later.pct;
    }
    if (seconds > rateMinimumSpan && drop > 0) return drop / (seconds / 3600);
    return std::nullopt;
}

std::size_t HistoryStore::addObserver(Observer observer) {
    // Tokens count up and are not handed out again, so a stale one cannot remove a newer observer.
    const std::size_t token = nextObserver_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void HistoryStore::removeObserver(std::size_t token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void HistoryStore::notify() const {
    // A copy, so that an observer may remove itself.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer();
}

}  // namespace halvex
