#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Halvex/Processes/ThrottleSpec.h"
#include "Platform/Uuid.h"

namespace halvex {

/// A saved rule that limits every process with a given executable name.
struct ProcessRule {
    Uuid id = Uuid::random();
    std::string name;  ///< the executable name it matches, in any letter case
    ThrottleSpec spec;
    bool onlyOnBattery = false;
    bool enabled = true;

    bool operator==(const ProcessRule&) const = default;

    /// Whether the rule applies now: enabled, and on battery when it asks for that.
    bool appliesNow(bool onBattery) const;
    /// Whether an executable name is the rule's, ignoring letter case.
    bool matches(std::string_view executableName) const;

    /// The stored form; always all five keys, the id in upper case.
    nlohmann::json toJSON() const;
    /// Reads the stored form; every key is required and must have its type.
    static std::optional<ProcessRule> fromJSON(const nlohmann::json& value);
    /// The stored form of a list of rules.
    static nlohmann::json listToJSON(const std::vector<ProcessRule>& rules);
    /// Reads a stored list; one unreadable rule makes the whole list unreadable.
    static std::optional<std::vector<ProcessRule>> listFromJSON(const nlohmann::json& value);
};

}  // namespace halvex
