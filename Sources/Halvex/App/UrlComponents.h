#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvex {

/// A link split into its parts, with percent escapes decoded in the path and the
/// query items. Not resolved against any base.
struct UrlComponents {
    std::string scheme;
    std::optional<std::string> host;
    std::string path;
    /// Name and value of each query item, in order; an item without "=" has no value.
    std::vector<std::pair<std::string, std::optional<std::string>>> queryItems;

    /// None when `text` holds a blank, a control or non-ASCII byte, or a broken escape.
    static std::optional<UrlComponents> split(std::string_view text);
    /// The value of the first query item called `name`.
    std::optional<std::string> firstQueryValue(std::string_view name) const;
};

}  // namespace halvex
