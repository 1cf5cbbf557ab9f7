// Loading and saving the settings in the user defaults.
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "Halvex/Settings/AppSettings.h"
#include "Halvex/Settings/LenientJson.h"
#include "Platform/UserDefaults.h"

namespace halvex {
namespace {

using nlohmann::json;

/// The stored settings object, or nothing when no JSON object is stored as data.
std::optional<json> storedObject(const UserDefaults& defaults) {
    const auto bytes = defaults.dataValue(AppSettings::defaultsKey);
    if (!bytes) return std::nullopt;
    // One number out of range costs its own key, not every setting.
    return LenientJson::parseObject(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

/// Whether every key of a stored object that the settings know comes back
/// unchanged through reading and writing, so that replacing it loses nothing.
bool readsBackWhole(const json& stored) {
    const auto settings = AppSettings::fromJSON(stored);
    if (!settings) return false;
    const json readBack = settings->toJSON();
    for (const auto& [key, value] : stored.items()) {
        const auto found = readBack.find(key);
        if (found != readBack.end() && *found != value) return false;
    }
    return true;
}

}  // namespace

std::optional<AppSettings> AppSettings::load(const UserDefaults& defaults) {
    const auto stored = storedObject(defaults);
    if (!stored) return std::nullopt;
    return fromJSON(*stored);
}

std::optional<AppSettings> AppSettings::load() {
    try {
        return load(UserDefaults::standard());
    } catch (const UserDefaultsError&) {
        return std::nullopt;
    }
}

AppSettings AppSettings::loadOrInitial(const UserDefaults& defaults,
                                       const std::function<ChargePolicy()>& initialPolicy) {
    if (auto stored = load(defaults)) return std::move(*stored);
    AppSettings settings;
    settings.policy = initialPolicy();
    return settings;
}

AppSettings AppSettings::loadOrInitial() {
    if (auto stored = load()) return std::move(*stored);
    AppSettings settings;
    settings.policy = ChargePolicy::initial();
    return settings;
}

bool AppSettings::save(UserDefaults& defaults) const {
    std::string text;
    try {
        // A text that is not UTF-8 (a rule named after an odd process name) is
        // stored with replacement characters rather than failing the whole save.
        text = toJSON().dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const json::exception&) {
        return false;
    }
    try {
        if (defaults.contains(defaultsKey)) {
            const auto stored = storedObject(defaults);
            if (!stored || !readsBackWhole(*stored)) defaults.copyEntry(defaultsKey, unreadableKey);
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        defaults.setData(defaultsKey, std::span<const std::uint8_t>(bytes, text.size()));
        return true;
    } catch (const UserDefaultsError&) {
        return false;
    }
}

bool AppSettings::save() const {
    try {
        return save(UserDefaults::standard());
    } catch (const UserDefaultsError&) {
        return false;
    }
}

}  // namespace halvex
