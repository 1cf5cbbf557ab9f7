/*
 * Works out from the SMC keys and the charge level whether charging may go on and which limit
 * applies. The band's hold flag is the only state kept between calls, so a result can depend on
 * earlier levels too. Inhibit, band and BCLM are read in that order, and a later one may replace
 * the description.
 */
#include "Machine/FirmwareCharger.h"

#include <algorithm>

namespace halvex {
namespace {

constexpr std::uint32_t bandOn = 2;

bool holds(const SMCKeyStore& keys, std::string_view key, std::uint8_t value) {
    // An absent key equals no value, so it counts as not set.
    return keys.byte(key) == value;
}

}  // namespace

ChargerDecision FirmwareCharger::decide(const SMCKeyStore& keys, double levelPercent) {
    ChargerDecision decision;
    decision.adapterCut = holds(keys, "CHIE", 8) || holds(keys, "CH0J", 1) || holds(keys, "CH0I", 1);

    if (holds(keys, "CHTE", 1)) {
        decision.inhibited = true;
        decision.limitDescription = "charging inhibited (CHTE)";
    } else if (holds(keys, "CH0B", 2) || holds(keys, "CH0C", 2)) {
        decision.inhibited = true;
        decision.limitDescription = "charging inhibited (CH0B/CH0C)";
    }

    if (keys.word("bfF0") == bandOn) {
        const int upper = static_cast<int>(std::min<std::uint32_t>(keys.word("bfD0").value_or(100), 100));
        // Capping the lower bound at the upper one means the two tests below can never both be
        // true. Missing bounds count as 100 and 0.
        const int lower = static_cast<int>(std::min<std::uint32_t>(keys.word("bfE0").value_or(0), upper));
        // With a band of 67–70, charging stops at 70, stays off at 68 on the way down and resumes
        // below 67. Between the bounds the flag keeps its last value.
        if (levelPercent >= upper) bandHolding_ = true;
        if (levelPercent < lower) bandHolding_ = false;
        decision.limitPercent = upper;
        decision.limitDescription =
            "firmware band " + std::to_string(lower) + "–" + std::to_string(upper) + "%";
        if (bandHolding_) decision.chargingAllowed = false;
    } else {
        // Without this, a band switched on again at 68 would still hold from its earlier use.
        bandHolding_ = false;
    }

    if (const auto bclm = keys.byte("BCLM"); bclm && *bclm < 100) {
        // The lower limit wins: a band up to 80 with BCLM at 70 gives 70. On a tie the band's
        // description stays.
        if (!decision.limitPercent || *bclm < *decision.limitPercent) {
            decision.limitPercent = *bclm;
            decision.limitDescription = "BCLM " + std::to_string(*bclm) + "%";
        }
    }

    if (decision.inhibited) decision.chargingAllowed = false;
    if (decision.limitPercent && levelPercent >= *decision.limitPercent) decision.chargingAllowed = false;
    return decision;
}

}  // namespace halvex
