#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Halvex/History/HistoryStore.h"
#include "Platform/Clock.h"

namespace halvex::test {

/// A laptop's recorded life for the analytics screen: each day it charges to
/// 80 % overnight, runs on battery through the morning and the afternoon with a
/// top-up at noon, and charges again in the evening; one afternoon runs hot
/// under load, one evening charges to full, and it sleeps through two stretches
/// (gaps in the record). A sample a minute, as densely as the store records.
struct HistoryScript {
    /// How many days back from the end the record reaches (at most 7).
    int days = 7;
    /// Leave out the two sleeping stretches.
    bool gaps = true;
};

/// The samples of `script` up to `end`, oldest first, made from battery
/// readings as the store makes them. Days are UTC days.
std::vector<HistorySample> scriptedSamples(Date end, const HistoryScript& script);

/// The real history store at `path` holding `script`'s samples up to `clock`'s
/// now: the file is written in the store's own format and read back by the store.
std::shared_ptr<HistoryStore> scriptedHistory(const std::string& path, std::shared_ptr<const Clock> clock,
                                              const HistoryScript& script);

}  // namespace halvex::test
