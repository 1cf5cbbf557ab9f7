#include "Halvex/App/UrlAction.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "Halvex/App/UrlComponents.h"
#include "Platform/ParseNumber.h"

namespace halvex {
namespace {

/// The path without its leading and trailing slashes.
std::string_view stripSlashes(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // Slashes inside the path stay: /a/b/ becomes a/b, and a path of slashes alone becomes empty.
    return path;
}

/// A decimal integer: an optional sign, then digits only, within range.
std::optional<int> strictInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Once the plus is removed a digit must follow, so that +-5 is not read as -5.
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
    }
    return parseNumber<int>(text);
}

// Two hosts may share a kind, as fullcharge and topup do. A new host must be added here to be
// recognised, and to the switch in parse if it takes an input.
constexpr std::array<std::pair<std::string_view, UrlAction::Kind>, 10> kHosts{{
    {"open", UrlAction::Kind::open},
    {"limit", UrlAction::Kind::limit},
    {"fullcharge", UrlAction::Kind::topUp},
    {"topup", UrlAction::Kind::topUp},
    {"discharge", UrlAction::Kind::discharge},
    {"calibrate", UrlAction::Kind::calibrate},
    {"stop", UrlAction::Kind::stop},
    {"settings", UrlAction::Kind::settings},
    {"info", UrlAction::Kind::info},
    {"tour", UrlAction::Kind::tour},
}};

}  // namespace

std::optional<UrlAction> UrlAction::parse(std::string_view url) {
    if (url.size() > maxLength) return std::nullopt;
    const auto parts = UrlComponents::split(url);
    if (!parts || !parts->host) return std::nullopt;
    UrlAction action;
    bool known = false;
    for (const auto& [host, kind] : kHosts) {
        if (host == *parts->host) {
            action.kind = kind;
            known = true;
        }
    }
    if (!known) return std::nullopt;
    // This is a view into parts, so it is valid only while parts lives.
    const std::string_view path = stripSlashes(parts->path);
    switch (action.kind) {
        case Kind::open:
            action.route = popoverRoute(path).value_or(PopoverRoute::home);
            break;
        case Kind::limit:
            action.percent = strictInteger(path).value_or(defaultLimit);
            break;
        case Kind::discharge: {
            const auto target = parts->firstQueryValue("target");
            action.percent =
                (target ? strictInteger(*target) : std::nullopt).value_or(defaultDischargeTarget);
            break;
        }
        case Kind::settings:
            action.pane = settingsPane(path);
            break;
        case Kind::info:
            action.route = PopoverRoute::analytics;
            break;
        // The remaining kinds carry no input and keep the defaults of their fields.
        default:
            break;
    }
    return action;
}

}  // namespace halvex
