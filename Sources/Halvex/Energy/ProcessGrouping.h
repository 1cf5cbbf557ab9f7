#pragma once

#include <optional>
#include <string_view>

namespace halvex {

/// How processes are combined into rows: every process added up under the app
/// responsible for it, or one row per process. Stored as its raw text.
enum class ProcessGrouping { apps, processes };

/// "apps" or "processes".
std::string_view rawValue(ProcessGrouping grouping);
/// Exactly one of the two raw texts, else nothing.
std::optional<ProcessGrouping> processGrouping(std::string_view raw);

}  // namespace halvex
