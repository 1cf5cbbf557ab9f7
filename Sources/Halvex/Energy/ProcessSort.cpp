/*
 * Converts a sort to its text and back; parsing compares with what `rawValue` returns for each
 * entry of `allProcessSorts`, so the two directions cannot drift apart.
 */
#include "Halvex/Energy/ProcessSort.h"

namespace halvex {

std::string_view rawValue(ProcessSort sort) {
    switch (sort) {
        case ProcessSort::energy:
            return "Energy";
        case ProcessSort::cpu:
            return "CPU";
        case ProcessSort::memory:
            return "Memory";
    }
    return "Energy";
}

std::optional<ProcessSort> processSort(std::string_view raw) {
    for (const ProcessSort sort : allProcessSorts) {
        if (rawValue(sort) == raw) return sort;
    }
    return std::nullopt;
}

}  // namespace halvex
