/*
 * Finds the first line of pmset's output that mentions SleepDisabled and takes its last field as
 * the answer. Nothing is returned for invalid UTF-8, a missing line or a blank field, so callers
 * can tell unknown from false.
 */
#include "HalvexHelper/PmsetSleepState.h"

#include "Platform/Trimmed.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

/// The last non-empty field of `line` split at `separator`.
std::string_view lastField(std::string_view line, char separator) {
    std::string_view last;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(separator, start);
        if (end == std::string_view::npos) end = line.size();
        // Empty fields between repeated separators are skipped: "SleepDisabled", two tabs and "1"
        // give "1".
        if (end > start) last = line.substr(start, end - start);
        start = end + 1;
    }
    return last;
}

}  // namespace

std::optional<bool> PmsetSleepState::read(std::string_view output) {
    if (!isValidUtf8(output)) return std::nullopt;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = output.substr(start, end - start);
        start = end + 1;
        if (line.find("SleepDisabled") == std::string_view::npos) continue;
        // A tab anywhere in the line wins, so spaces then stay inside fields and are trimmed
        // afterwards.
        const char separator = line.find('\t') != std::string_view::npos ? '\t' : ' ';
        const std::string_view field = trimmed(lastField(line, separator));
        if (field.empty()) return std::nullopt;
        return field == "1";
    }
    return std::nullopt;
}

}  // namespace halvex
