#pragma once

#include <optional>
#include <string>

#include "Machine/SMCKeyStore.h"

namespace halvex {

/// What the charging-control keys ask of the charger at one moment.
struct ChargerDecision {
    bool adapterCut = false;
    bool inhibited = false;
    /// The charge limit in force, percent; absent when none.
    std::optional<int> limitPercent;
    /// How the limit or inhibit is set, e.g. "firmware band 67–70%"; empty when nothing is.
    std::string limitDescription;
    /// Charging may go on at the present level (below the limit, not inhibited, band not holding).
    bool chargingAllowed = true;
};

/// The firmware's charging logic over the SMC registers: adapter cut, inhibit, the
/// charge band with its hold-until-below-lower-bound, and the limit register.
class FirmwareCharger {
public:
    /// The decision at `levelPercent`; updates the band's hold state.
    ChargerDecision decide(const SMCKeyStore& keys, double levelPercent);
    /// Forgets the band's hold state (a new model).
    void reset() { bandHolding_ = false; }

private:
    bool bandHolding_ = false;
};

}  // namespace halvex
