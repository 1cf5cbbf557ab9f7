#include "Halvex/Processes/ProcessRule.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace halvex {
namespace {

char lowered(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool ProcessRule::appliesNow(bool onBattery) const {
    return enabled && (!onlyOnBattery || onBattery);
}

bool ProcessRule::matches(std::string_view executableName) const {
    return std::equal(name.begin(), name.end(), executableName.begin(), executableName.end(),
                      [](char a, char b) { return lowered(a) == lowered(b); });
}

nlohmann::json ProcessRule::toJSON() const {
    return nlohmann::json{{"id", id.text()},
                          {"name", name},
                          {"spec", spec.toJSON()},
                          {"onlyOnBattery", onlyOnBattery},
                          {"enabled", enabled}};
}

std::optional<ProcessRule> ProcessRule::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto field = [&value](const char* key) -> const nlohmann::json* {
        const auto found = value.find(key);
        return found == value.end() ? nullptr : &*found;
    };
    const auto* id = field("id");
    const auto* name = field("name");
    const auto* spec = field("spec");
    const auto* onlyOnBattery = field("onlyOnBattery");
    const auto* enabled = field("enabled");
    if (id == nullptr || !id->is_string() || name == nullptr || !name->is_string() || spec == nullptr ||
        onlyOnBattery == nullptr || !onlyOnBattery->is_boolean() || enabled == nullptr ||
        !enabled->is_boolean()) {
        return std::nullopt;
    }
    const auto parsedId = Uuid::parse(id->get_ref<const std::string&>());
    const auto parsedSpec = ThrottleSpec::fromJSON(*spec);
    if (!parsedId || !parsedSpec) return std::nullopt;
    return ProcessRule{*parsedId, name->get<std::string>(), *parsedSpec, onlyOnBattery->get<bool>(),
                       enabled->get<bool>()};
}

nlohmann::json ProcessRule::listToJSON(const std::vector<ProcessRule>& rules) {
    auto list = nlohmann::json::array();
    for (const auto& rule : rules) list.push_back(rule.toJSON());
    return list;
}

std::optional<std::vector<ProcessRule>> ProcessRule::listFromJSON(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<ProcessRule> rules;
    rules.reserve(value.size());
    for (const auto& element : value) {
        auto rule = fromJSON(element);
        if (!rule) return std::nullopt;
        rules.push_back(std::move(*rule));
    }
    return rules;
}

}  // namespace halvex
