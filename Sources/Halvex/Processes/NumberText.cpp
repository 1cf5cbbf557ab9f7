#include "Halvex/Processes/NumberText.h"

#include <charconv>
#include <cmath>

namespace halvex {

std::string fixedText(double value, int digits) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // Wide enough for the largest double written out in full.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

}  // namespace halvex
