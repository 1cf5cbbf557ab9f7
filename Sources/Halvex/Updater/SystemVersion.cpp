/*
 * Turns dotted version text into three comparable numbers and tests a build's minimum system
 * against them.
 */
#include "Halvex/Updater/SystemVersion.h"

#include <vector>

#include "Platform/ParseNumber.h"
#include "Platform/SystemVersionTool.h"

namespace halvex {

SystemVersion SystemVersion::parse(std::string_view text) {
    std::vector<std::int64_t> numbers;
    while (numbers.size() < 3 && !text.empty()) {
        const auto dot = text.find('.');
        // With no dot left, `dot` is npos and this takes the whole rest; the text is then emptied,
        // which ends the loop.
        auto piece = text.substr(0, dot);
        // A sign is part of a decimal integer, as the version texts are read elsewhere.
        if (piece.size() > 1 && piece.front() == '+' && piece[1] != '-') piece.remove_prefix(1);
        if (const auto number = parseNumber<std::int64_t>(piece)) numbers.push_back(*number);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    numbers.resize(3, 0);
    return SystemVersion{numbers[0], numbers[1], numbers[2]};
}

SystemVersion SystemVersion::running() {
    const auto text = SystemVersionTool::productVersion();
    return text ? parse(*text) : SystemVersion{};
}

// A running version that couldn't be learned is 0.0.0, so it fails a minimum of "14" but meets an
// absent one.
bool osSatisfies(const std::optional<std::string>& minimum, const SystemVersion& running) {
    return !minimum || running >= SystemVersion::parse(*minimum);
}

}  // namespace halvex
