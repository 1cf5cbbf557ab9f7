#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvex {

/// Whether `bytes` is well-formed UTF-8: no stray continuation bytes, overlong forms,
/// surrogates, code points past U+10FFFF or sequences cut short.
bool isValidUtf8(std::string_view bytes);

/// Decodes bytes as UTF-8, replacing each invalid sequence (its longest valid
/// prefix, as Unicode recommends) with U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

/// The longest prefix of the UTF-8 text `text` that has at most `maxBytes` bytes and
/// ends on a character boundary, so that a cut never splits a character.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace halvex
