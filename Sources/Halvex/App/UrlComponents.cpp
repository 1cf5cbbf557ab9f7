/*
 * Splits a link by cutting pieces off one view in a fixed order: fragment, scheme, query,
 * authority, and what is left is the path. Percent escapes are decoded only after the cuts, so an
 * escaped separator stays part of its component. A bad character, port or escape makes the whole
 * split fail.
 */
#include "Halvex/App/UrlComponents.h"

#include <cctype>

namespace halvex {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the percent sign. In %41 the last index is 2 and the length
        // 3, so it passes; %4 does not.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // For %41 this is 4 * 16 + 1 = 65, the letter A.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool isSchemeText(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

std::optional<UrlComponents> UrlComponents::split(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Only visible ASCII may appear unescaped; spaces, control characters and bytes from 0x7f
        // up are refused.
        if (u <= 0x20 || u >= 0x7f) return std::nullopt;
    }
    UrlComponents parts;
    std::string_view rest = text;
    // The fragment goes first, so a colon or question mark inside it cannot be taken for a
    // separator.
    if (const auto fragment = rest.find('#'); fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        const auto scheme = rest.substr(0, colon);
        // If the text before the colon cannot be a scheme, the colon stays in place and belongs to
        // a later component.
        if (isSchemeText(scheme)) {
            parts.scheme = std::string(scheme);
            rest.remove_prefix(colon + 1);
        }
    }
    std::string_view query;
    bool hasQuery = false;
    // Cutting the query before the authority keeps slashes and at signs in query values out of the
    // host.
    if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        hasQuery = true;
        rest = rest.substr(0, mark);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        // Without a slash, the authority is all that remains and the path is empty.
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (const auto at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        // The port is checked and then dropped: in host:80 only host is kept. An empty port, as in
        // host:, also passes.
        if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
            for (const char c : authority.substr(colon + 1)) {
                if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            }
            authority = authority.substr(0, colon);
        }
        const auto host = percentDecoded(authority);
        if (!host) return std::nullopt;
        parts.host = *host;
    }
    const auto path = percentDecoded(rest);
    if (!path) return std::nullopt;
    parts.path = *path;
    if (hasQuery) {
        // For a=1&b&c= the items are a with 1, b with no value, and c with an empty value. An
        // empty query still gives one item with an empty name.
        while (true) {
            const auto amp = query.find('&');
            const auto item = query.substr(0, amp);
            const auto equals = item.find('=');
            const auto name = percentDecoded(item.substr(0, equals));
            if (!name) return std::nullopt;
            std::optional<std::string> value;
            if (equals != std::string_view::npos) {
                value = percentDecoded(item.substr(equals + 1));
                if (!value) return std::nullopt;
            }
            parts.queryItems.emplace_back(*name, value);
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    return parts;
}

std::optional<std::string> UrlComponents::firstQueryValue(std::string_view name) const {
    for (const auto& [itemName, value] : queryItems) {
        // The first match ends the search even when it has no value, so target&target=5 gives
        // none.
        if (itemName == name) return value;
    }
    return std::nullopt;
}

}  // namespace halvex
