#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/History/HealthSample.h"
#include "Halvex/History/HistorySample.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "Platform/Clock.h"
#include "Platform/Date.h"

namespace halvex {

/// The battery history behind the analytics charts: samples of the last seven
/// days and one health entry per calendar day, kept in one JSON file. Used on
/// the main thread only; it has no lock.
class HistoryStore {
public:
    /// How far back samples are kept, in seconds.
    static constexpr double keptSeconds = 7 * 24 * 3600;
    /// Least time between two samples whose charging and plugged-in flags agree.
    static constexpr double sampleSpacing = 60;
    /// The file is written when a sample is added more than this long after the last write.
    static constexpr double saveSpacing = 300;
    /// The most health entries kept.
    static constexpr std::size_t healthLimit = 730;

    /// Gives the start of the calendar day that holds a date.
    using DayStart = std::function<Date(Date)>;
    /// Told after the published lists changed.
    using Observer = std::function<void()>;

    /// The application's store: `defaultFilePath()`, the system clock and local days.
    HistoryStore();
    /// A store on `filePath`, with its time from `clock` and its days from `startOfDay`.
    /// Loads the file at once.
    HistoryStore(std::string filePath, std::shared_ptr<const Clock> clock, DayStart startOfDay);
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    /// "history.json" in the application's folder under Application Support.
    static std::string defaultFilePath();
    const std::string& filePath() const { return path_; }

    /// The samples in the order recorded (time order while the clock runs forward).
    const std::vector<HistorySample>& samples() const { return samples_; }
    /// The health entries in the order recorded.
    const std::vector<HealthSample>& health() const { return health_; }

    /// Adds a sample of `snapshot` when one is due, keeps the seven-day window,
    /// adds the day's health entry and writes the file when the last write is
    /// more than `saveSpacing` old. A snapshot without a reading adds nothing.
    void record(const BatterySnapshot& snapshot);
    /// The samples of the last `since` seconds: from the first one at or after
    /// the cut-off to the end.
    std::vector<HistorySample> samples(double since) const;
    /// The on-battery percentage drop per hour over the last `window` seconds;
    /// nothing without more than 20 minutes of falling on-battery readings.
    std::optional<double> dischargeRatePerHour(double window) const;
    /// Writes the file when there are unsaved changes. A failure is logged and
    /// the changes stay to be written by the next try. A file that could not be
    /// read when the store was made is first kept as "<file>.corrupt-<unix time>".
    void save();

    /// Adds an observer of `samples()` and `health()`; the result removes it.
    std::size_t addObserver(Observer observer);
    void removeObserver(std::size_t token);

private:
    void load();
    void recordHealth(const BatterySnapshot& snapshot, Date now);
    void writeFile();
    void setAsideUnreadableFile();
    void notify() const;

    std::string path_;
    std::shared_ptr<const Clock> clock_;
    DayStart startOfDay_;
    std::vector<HistorySample> samples_;
    std::vector<HealthSample> health_;
    Date lastSample_ = Date::distantPast();
    Date lastSave_;
    bool dirty_ = false;
    /// The file on disk could not be read; it must not be overwritten unread.
    bool fileUnreadable_ = false;
    std::vector<std::pair<std::size_t, Observer>> observers_;
    std::size_t nextObserver_ = 1;
};

}  // namespace halvex
