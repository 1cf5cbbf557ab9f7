/*
 * Bridges an identifier's 16 raw bytes to libuuid, which generates, parses and prints them.
 */
#include "Platform/Uuid.h"

#include <uuid/uuid.h>

namespace halvex {

Uuid Uuid::random() {
    Uuid id;
    uuid_generate_random(id.bytes_.data());
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    const std::string terminated(text);  // a NUL inside makes the length check above fail here
    Uuid id;
    if (terminated.size() != std::char_traits<char>::length(terminated.c_str()) ||
        uuid_parse(terminated.c_str(), id.bytes_.data()) != 0) {
        return std::nullopt;
    }
    return id;
}

std::string Uuid::text() const {
    // uuid_unparse_upper writes 36 characters and a NUL, hence 37 bytes; the NUL stays out of the
    // returned string.
    char buffer[37] = {};
    uuid_unparse_upper(bytes_.data(), buffer);
    return std::string(buffer, 36);
}

}  // namespace halvex
