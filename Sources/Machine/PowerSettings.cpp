/*
 * Turns pmset faults into names and back, with the spellings held in the switch alone.
 */
#include "Machine/PowerSettings.h"

namespace halvex {

std::string_view pmsetFaultName(PmsetFault fault) {
    switch (fault) {
        case PmsetFault::none:
            return "none";
        case PmsetFault::fail:
            return "fail";
        case PmsetFault::garbage:
            return "garbage";
    }
    return "none";
}

std::optional<PmsetFault> pmsetFaultNamed(std::string_view name) {
    // A new enumerator must join this list too, or its name is not recognised.
    for (const auto fault : {PmsetFault::none, PmsetFault::fail, PmsetFault::garbage}) {
        if (pmsetFaultName(fault) == name) return fault;
    }
    return std::nullopt;
}

}  // namespace halvex
