#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace halvex {

/// The metric the energy list is ordered by; stored and shown as its raw text.
enum class ProcessSort { energy, cpu, memory };

/// Every sort, in the order the energy screen offers them.
inline constexpr std::array<ProcessSort, 3> allProcessSorts{ProcessSort::energy, ProcessSort::cpu,
                                                            ProcessSort::memory};

/// "Energy", "CPU" or "Memory": the identity and the button title.
std::string_view rawValue(ProcessSort sort);
/// Exactly one of the three raw texts, else nothing.
std::optional<ProcessSort> processSort(std::string_view raw);

}  // namespace halvex
