#include "Platform/Utf8.h"

#include <string>

namespace halvex {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    // Decoding replaces every ill-formed sequence, so well-formed text comes back unchanged.
    return decodeUtf8Lossy(bytes) == bytes;
}

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            text.append(replacement);
            ++i;
            continue;
        }
        // Only the second byte has the narrowed range; the rest are plain continuations.
        std::size_t valid = 1;
        while (valid < length && i + valid < bytes.size() &&
               inRange(static_cast<unsigned char>(bytes[i + valid]), valid == 1 ? low : 0x80,
                       valid == 1 ? high : 0xBF)) {
            ++valid;
        }
        if (valid == length) {
            text.append(bytes.substr(i, length));
        } else {
            text.append(replacement);
        }
        i += valid;
    }
    return text;
}


std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    // A cut before a continuation byte would split the character it belongs to.
    while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut]))) --cut;
    return text.substr(0, cut);
}

}  // namespace halvex
