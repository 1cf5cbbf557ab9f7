#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Halvex/Processes/ProcessRule.h"

namespace halvex {

/// What a saved rule's editor offers: the limits it can choose, when the limit
/// applies, and the rule that "Add" makes from a typed name.
class RuleChoices {
public:
    RuleChoices() = delete;

    /// One entry of the limit picker: its title and the limit it selects; a divider
    /// has neither.
    struct LimitEntry {
        std::string title;
        std::optional<ThrottleSpec> spec;
    };
    /// One entry of the when picker: its title, then whether the rule applies only on
    /// battery and whether the limit lifts while the app is in front.
    struct WhenEntry {
        std::string title;
        bool battery = false;
        bool background = false;
    };

    /// The CPU caps offered: `capSteps`, with the rule's own cap when it is a cap, largest first.
    static std::vector<std::int64_t> caps(const ProcessRule& rule, const std::vector<std::int64_t>& steps);
    /// The power caps offered: `powerSteps`, with the rule's own when it is a power cap, largest first.
    static std::vector<std::int64_t> powers(const ProcessRule& rule, const std::vector<std::int64_t>& steps);
    /// Every entry carries the rule's other values, so its spec is exactly one of them.
    static std::vector<LimitEntry> limits(const ProcessRule& rule, const std::vector<std::int64_t>& capSteps,
                                          const std::vector<std::int64_t>& powerSteps);
    /// Four entries, or two for a pause, which always lifts in front and so keeps its flag.
    static std::vector<WhenEntry> when(const ProcessRule& rule);

    /// `name` without leading and trailing spaces and tabs.
    static std::string trimmedName(std::string_view name);
    /// The rule "Add" makes: efficiency cores on battery, enabled; none for a blank name.
    /// Where the band is unavailable, efficiency rules are refused: it makes a 50% CPU cap.
    static std::optional<ProcessRule> newRule(std::string_view name, bool bandAvailable = true);
};

}  // namespace halvex
