/*
 * Scans JSON text once, copying strings and ordinary characters through and putting quotes round a
 * number too large for a double, before nlohmann::json parses the result. The scan cuts out a
 * number token, overflows() tests it by conversion, and leadingPower() settles whether a range
 * error means too large or too small. Parsing runs with exceptions off, so broken text comes back
 * as nothing rather than as a throw.
 */
#include "Halvex/Settings/LenientJson.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace halvex {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The power of ten of a number token's leading digit (1e999: 999, 0.001: -3); 0 for zero.
std::int64_t leadingPower(std::string_view token) {
    if (!token.empty() && token.front() == '-') token.remove_prefix(1);
    const std::size_t e = token.find_first_of("eE");
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        // The sign is taken off by hand because from_chars accepts no leading plus and the value
        // is read as unsigned.
        std::string_view digits = token.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        // Only the sign of the result matters: a huge exponent is clamped, not overflowed.
        std::uint64_t value = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars leaves value at 0 when the digits exceed 64 bits, so the error code has to be
        // tested as well as the size.
        if (parsed.ec == std::errc::result_out_of_range || value > (std::uint64_t(1) << 40))
            value = std::uint64_t(1) << 40;
        exponent = negative ? -std::int64_t(value) : std::int64_t(value);
        token = token.substr(0, e);
    }
    const std::size_t point = token.find('.');
    const std::string_view whole = token.substr(0, point);
    const std::size_t firstWhole = whole.find_first_not_of('0');
    // For 12.5e3 the whole part "12" gives 2 - 0 - 1 = 1, and the exponent makes it 4.
    if (firstWhole != std::string_view::npos) return std::int64_t(whole.size() - firstWhole - 1) + exponent;
    if (point == std::string_view::npos) return 0;
    const std::string_view fraction = token.substr(point + 1);
    const std::size_t firstFraction = fraction.find_first_not_of('0');
    if (firstFraction == std::string_view::npos) return 0;
    // For 0.002e5 the first nonzero digit is at index 2 of the fraction, so the result is -3 + 5 =
    // 2.
    return -std::int64_t(firstFraction + 1) + exponent;
}

/// Whether a number token is too large for a double (not merely too small, which reads as 0).
bool overflows(std::string_view token) {
    double value = 0;
    const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);
    // from_chars reports the same error for 1e999 and 1e-999. Their leading powers, 999 and -999,
    // tell them apart, and only the first counts as an overflow.
    return parsed.ec == std::errc::result_out_of_range && leadingPower(token) > 0;
}

}  // namespace

std::string LenientJson::quotingHugeNumbers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // A string, escapes and all, goes through as it is.
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            // An escape at the very end or a missing closing quote can carry end past the text, so
            // it is brought back to the size before the copy.
            end = std::min(end + 1, text.size());
            out.append(text.substr(i, end - i));
            i = end;
        } else if (c == '-' || isDigit(c)) {
            std::size_t end = i + 1;
            while (end < text.size() && (isDigit(text[end]) || std::string_view("+-.eE").find(text[end]) !=
                                                                   std::string_view::npos)) {
                ++end;
            }
            const std::string_view token = text.substr(i, end - i);
            if (overflows(token)) {
                // The token holds only digits, signs, points and the letter e, so it needs no
                // escaping inside the quotes.
                out.push_back('"');
                out.append(token);
                out.push_back('"');
            } else {
                out.append(token);
            }
            i = end;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::optional<nlohmann::json> LenientJson::parseObject(std::string_view text) {
    nlohmann::json parsed = nlohmann::json::parse(quotingHugeNumbers(text), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace halvex
