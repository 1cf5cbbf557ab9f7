/*
 * Gives a limit its display texts, its JSON form, the steps editors offer and its hash. Reading is
 * strict about the kind and lenient about the rest: the parameters start at the struct's defaults
 * and are replaced only by values that can be read. The cap steps and the largest cap both derive
 * from a core count that is read once.
 */
#include "Halvex/Processes/ThrottleSpec.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "Halvex/Processes/NumberText.h"
#include "Platform/Process/ProcessTable.h"

namespace halvex {
namespace {

/// An integer JSON value, or a number with no fraction that fits; nothing else.
std::optional<std::int64_t> integerValue(const nlohmann::json& value) {
    // The unsigned case must come first, because is_number_integer is also true for unsigned
    // values. Without the range check, 2^63 would turn negative in the conversion.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is exact as a double; anything at or past it does not fit.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return std::int64_t(number);
        }
    }
    return std::nullopt;
}

// The reader returns an optional, so a missing key and a rejected value both end in the fallback.
template <typename T, typename Read>
T fieldOr(const nlohmann::json& object, const char* key, T fallback, Read read) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    return read(*found).value_or(fallback);
}

constexpr std::int64_t offeredCaps[] = {10, 25, 50, 75, 100, 150, 200, 300, 400, 600, 800, 1200, 1600};

}  // namespace

std::string ThrottleSpec::title() const {
    switch (kind) {
        case ThrottleKind::efficiency:
            return "Efficiency cores";
        case ThrottleKind::cap:
            return "Max " + std::to_string(cap) + "% CPU";
        case ThrottleKind::power:
            return "Max " + wattsText(milliwatts) + " power";
        case ThrottleKind::pause:
            return "Paused in background";
    }
    // No listed kind gets here; a value outside the enumerators has an empty title.
    return {};
}

nlohmann::json ThrottleSpec::toJSON() const {
    return nlohmann::json{{"kind", std::string(rawValue(kind))},
                          {"cap", cap},
                          {"milliwatts", milliwatts},
                          {"liftInFront", liftInFront}};
}

// For example, {"kind": "cap", "cap": 75.0} gives a cap of 75 with 1000 milliwatts and no lifting,
// while a cap of 75.5 has a fraction, is rejected and becomes 50.
std::optional<ThrottleSpec> ThrottleSpec::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto kindValue = value.find("kind");
    if (kindValue == value.end() || !kindValue->is_string()) return std::nullopt;
    const auto kind = throttleKind(kindValue->get_ref<const std::string&>());
    if (!kind) return std::nullopt;

    ThrottleSpec spec;
    spec.kind = *kind;
    spec.cap = fieldOr(value, "cap", spec.cap, integerValue);
    spec.milliwatts = fieldOr(value, "milliwatts", spec.milliwatts, integerValue);
    spec.liftInFront = fieldOr(value, "liftInFront", spec.liftInFront, [](const nlohmann::json& field) {
        return field.is_boolean() ? std::optional<bool>(field.get<bool>()) : std::nullopt;
    });
    return spec;
}

std::string ThrottleSpec::wattsText(std::int64_t milliwatts) {
    if (milliwatts < 1000) return std::to_string(milliwatts) + " mW";
    // Whole watts are split off so that 2000 reads "2 W" without a decimal; 1500 goes on to the
    // last line and reads "1.5 W".
    if (milliwatts % 1000 == 0) return std::to_string(milliwatts / 1000) + " W";
    return fixedText(double(milliwatts) / 1000.0, 1) + " W";
}

std::string ThrottleSpec::coresText(std::int64_t cap) {
    // Tested before the multiples of 100, which would otherwise word it as "1 cores".
    if (cap == 100) return "one core";
    if (cap < 100) return std::to_string(cap) + "% of one core";
    if (cap % 100 == 0) return std::to_string(cap / 100) + " cores";
    return fixedText(double(cap) / 100.0, 1) + " cores";
}

int ThrottleSpec::coreCount() {
    // The lower bound of 1 keeps maxCap at 100 or more, even if the table reports no cores.
    static const int count = std::max(1, ProcessTable::system().coreCount());
    return count;
}

std::int64_t ThrottleSpec::maxCap() {
    return std::int64_t(coreCount()) * 100;
}

const std::vector<std::int64_t>& ThrottleSpec::capSteps() {
    static const std::vector<std::int64_t> steps = capSteps(coreCount());
    return steps;
}

std::vector<std::int64_t> ThrottleSpec::capSteps(int cores) {
    // Widened to 64 bits before multiplying, so that a large core count cannot overflow int.
    const std::int64_t limit = std::int64_t(std::max(1, cores)) * 100;
    std::vector<std::int64_t> steps;
    for (const std::int64_t step : offeredCaps) {
        // The limit itself is left out, since a cap equal to every core holds nothing back. With 4
        // cores the limit is 400 and the list ends at 300; with 1 core it ends at 75.
        if (step < limit) steps.push_back(step);
    }
    return steps;
}

const std::vector<std::int64_t>& ThrottleSpec::powerSteps() {
    static const std::vector<std::int64_t> steps{100, 250, 500, 1000, 1500, 2000, 3000, 5000, 8000, 12000};
    return steps;
}

}  // namespace halvex

// Covers the same four fields as operator==, so equal specs hash alike. A field added to the
// struct should be mixed in here too.
std::size_t std::hash<halvex::ThrottleSpec>::operator()(const halvex::ThrottleSpec& spec) const noexcept {
    std::size_t seed = std::hash<int>()(static_cast<int>(spec.kind));
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::int64_t>()(spec.cap));
    mix(std::hash<std::int64_t>()(spec.milliwatts));
    mix(std::hash<bool>()(spec.liftInFront));
    return seed;
}
