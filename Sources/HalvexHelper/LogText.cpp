#include "HalvexHelper/LogText.h"

namespace halvex {

std::string LogText::sanitized(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const bool cut = text.size() > maxBytes;
    if (cut) {
        text = text.substr(0, maxBytes);
        // Never end inside a UTF-8 character: drop continuation bytes and their lead.
        std::size_t end = text.size();
        while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
        if (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0xC0) --end;
        // A complete character is kept: only a trailing partial one is dropped.
        if (end < text.size()) {
            const auto lead = static_cast<unsigned char>(text[end]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (end + length <= text.size()) end += length;
        }
        text = text.substr(0, end);
    }
    std::string result;
    result.reserve(text.size() + 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            result += "\\\\";  // so that an escape in the log is always ours
        } else if (byte < 0x20 || byte == 0x7F) {
            result += "\\x";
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
