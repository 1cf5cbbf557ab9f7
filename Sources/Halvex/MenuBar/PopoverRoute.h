#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvex {

/// The dashboard's screens. The raw values are also the words an "open" link
/// carries as its path.
enum class PopoverRoute { home, limit, actions, analytics, energy };

std::string_view rawValue(PopoverRoute route);
/// The route whose raw value is exactly `text` (case and blanks count); none otherwise.
std::optional<PopoverRoute> popoverRoute(std::string_view text);

}  // namespace halvex
