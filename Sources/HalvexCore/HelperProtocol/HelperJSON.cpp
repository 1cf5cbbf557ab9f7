#include "HalvexCore/HelperProtocol/HelperJSON.h"

#include <cmath>

namespace halvex {

using nlohmann::json;

namespace HelperJSON {

json parseObject(std::string_view line) {
    // The parser takes a NUL byte for the end of its input and would ignore what follows;
    // JSON has no place for a raw NUL, inside a string or out.
    if (const auto nul = line.find('\0'); nul != std::string_view::npos) {
        throw HelperDecodingError("the data is not valid JSON (at byte " + std::to_string(nul + 1) + ")");
    }
    json value;
    try {
        value = json::parse(line.begin(), line.end());
    } catch (const json::parse_error& error) {
        throw HelperDecodingError("the data is not valid JSON (at byte " + std::to_string(error.byte) + ")");
    } catch (const json::exception&) {
        // A number literal too large for a double.
        throw HelperDecodingError("the data is not valid JSON (a number is out of range)");
    }
    if (!value.is_object()) throw HelperDecodingError("the data is not a JSON object");
    return value;
}

std::string dump(const json& object) {
    // Compact output escapes every control character, so the text never holds a raw
    // newline that would end the line early.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

json encodeDate(Date date, std::string_view field) {
    if (!std::isfinite(date.secondsSinceReference)) {
        throw HelperEncodingError("\"" + std::string(field) + "\" is not a finite date");
    }
    return date.secondsSinceReference;
}

}  // namespace HelperJSON

}  // namespace halvex
