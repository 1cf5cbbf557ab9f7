/*
 * Converts a grouping to its stored text and back; parsing is exact and case-sensitive, so "Apps"
 * or an empty text gives nothing.
 */
#include "Halvex/Energy/ProcessGrouping.h"

namespace halvex {

std::string_view rawValue(ProcessGrouping grouping) {
    return grouping == ProcessGrouping::processes ? "processes" : "apps";
}

std::optional<ProcessGrouping> processGrouping(std::string_view raw) {
    if (raw == "apps") return ProcessGrouping::apps;
    if (raw == "processes") return ProcessGrouping::processes;
    return std::nullopt;
}

}  // namespace halvex
