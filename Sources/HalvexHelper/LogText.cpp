/*
 * Cuts the text first and escapes it byte by byte afterwards, so the limit applies to the input:
 * 160 control bytes grow to 640 characters.
 */
#include "HalvexHelper/LogText.h"

#include "Platform/Utf8.h"

namespace halvex {

std::string LogText::sanitized(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const bool cut = text.size() > maxBytes;
    if (cut) text = utf8Prefix(text, maxBytes);
    std::string result;
    result.reserve(text.size() + 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            result += "\\\\";  // so that an escape in the log is always ours
        } else if (byte < 0x20 || byte == 0x7F) {
            result += "\\x";
            // High digit first: a newline, 0x0A, becomes \x0a. Bytes from 0x80 up pass unchanged,
            // which keeps UTF-8 text readable.
            result += hex[byte >> 4];
            result += hex[byte & 0xF];
        } else {
            result += c;
        }
    }
    if (cut) result += "…";
    return result;
}

}  // namespace halvex
