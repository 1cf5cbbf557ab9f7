#pragma once

#include <string>
#include <string_view>

namespace halvex {

/// Decodes bytes as UTF-8, replacing each invalid sequence (its longest valid
/// prefix, as Unicode recommends) with U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

}  // namespace halvex
