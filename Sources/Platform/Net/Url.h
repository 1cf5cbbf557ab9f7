#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvex {

/// Addresses as the network client reads them.
namespace Url {

/// True when `text` is an absolute address with a scheme and a host.
bool isValid(std::string_view text);

/// True when `text` is a valid address whose scheme is https.
bool isHttps(std::string_view text);

/// `base` with `path` appended behind its own path and `query` set in order, values
/// percent-encoded; none when `base` is not a valid https address.
std::optional<std::string> withPathAndQuery(std::string_view base, std::string_view path,
                                            const std::vector<std::pair<std::string, std::string>>& query);

}  // namespace Url

}  // namespace halvex
