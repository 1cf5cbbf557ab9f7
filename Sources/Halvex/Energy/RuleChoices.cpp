/*
 * Builds the entries of a saved rule's pickers and the rule made from a typed name. The limit
 * entries start from a copy of the rule's own limit and change just the kind and, for caps, its
 * value, so picking one loses none of the other settings. The value lists pass through one helper
 * that mixes the rule's own value into the standard steps. Nothing is stored here: each call works
 * from its arguments alone.
 */
#include "Halvex/Energy/RuleChoices.h"

#include <algorithm>
#include <functional>

namespace halvex {
namespace {

/// `steps` and `own` (when given), without duplicates, largest first.
std::vector<std::int64_t> descending(std::vector<std::int64_t> steps, std::optional<std::int64_t> own) {
    // The rule's own value joins the steps so that the picker can show a value that is not a
    // standard one: steps 25, 50, 75 with own 60 give 75, 60, 50, 25. The sort must come first,
    // since `std::unique` removes only neighbouring duplicates.
    if (own) steps.push_back(*own);
    std::sort(steps.begin(), steps.end(), std::greater<>());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

}  // namespace

std::vector<std::int64_t> RuleChoices::caps(const ProcessRule& rule, const std::vector<std::int64_t>& steps) {
    return descending(steps,
                      rule.spec.kind == ThrottleKind::cap ? std::optional(rule.spec.cap) : std::nullopt);
}

std::vector<std::int64_t> RuleChoices::powers(const ProcessRule& rule,
                                              const std::vector<std::int64_t>& steps) {
    return descending(
        steps, rule.spec.kind == ThrottleKind::power ? std::optional(rule.spec.milliwatts) : std::nullopt);
}

std::vector<RuleChoices::LimitEntry> RuleChoices::limits(const ProcessRule& rule,
                                                         const std::vector<std::int64_t>& capSteps,
                                                         const std::vector<std::int64_t>& powerSteps) {
    const auto with = [&rule](ThrottleKind kind) {
        ThrottleSpec spec = rule.spec;
        spec.kind = kind;
        return spec;
    };
    // The empty third entry is the divider before the CPU caps; another one follows them before
    // the power caps.
    std::vector<LimitEntry> entries{{"Efficiency cores", with(ThrottleKind::efficiency)},
                                    {"Pause in background", with(ThrottleKind::pause)},
                                    {}};
    for (const std::int64_t cap : caps(rule, capSteps)) {
        ThrottleSpec spec = with(ThrottleKind::cap);
        spec.cap = cap;
        entries.push_back({spec.title(), spec});
    }
    entries.push_back({});
    for (const std::int64_t milliwatts : powers(rule, powerSteps)) {
        ThrottleSpec spec = with(ThrottleKind::power);
        spec.milliwatts = milliwatts;
        entries.push_back({spec.title(), spec});
    }
    return entries;
}

std::vector<RuleChoices::WhenEntry> RuleChoices::when(const ProcessRule& rule) {
    // Both entries of a pause repeat the rule's current flag, so switching between battery and
    // always leaves it unchanged.
    if (rule.spec.kind == ThrottleKind::pause) {
        const bool lift = rule.spec.liftInFront;
        return {{"On battery", true, lift}, {"Always", false, lift}};
    }
    return {{"On battery", true, false},
            {"On battery, in background", true, true},
            {"Always", false, false},
            {"Always, in background", false, true}};
}

std::string RuleChoices::trimmedName(std::string_view name) {
    const auto first = name.find_first_not_of(" \t");
    // A name of nothing but blanks ends here as empty, which makes `newRule` return nothing.
    if (first == std::string_view::npos) return {};
    const auto last = name.find_last_not_of(" \t");
    return std::string(name.substr(first, last - first + 1));
}

std::optional<ProcessRule> RuleChoices::newRule(std::string_view name, bool bandAvailable) {
    std::string trimmed = trimmedName(name);
    if (trimmed.empty()) return std::nullopt;
    ProcessRule rule;
    rule.name = std::move(trimmed);
    // Without the band a new rule would only be refused: it starts as the cap it keeps anyway.
    rule.spec = ThrottleSpec{bandAvailable ? ThrottleKind::efficiency : ThrottleKind::cap, 50, 1000, false};
    rule.onlyOnBattery = true;
    rule.enabled = true;
    return rule;
}

}  // namespace halvex
