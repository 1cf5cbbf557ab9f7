/*
 * Reads the application's version, build number and update server from bundle information passed
 * in as a function, with a fallback for each missing value. Build numbers go through parseBuild(),
 * which turns unusable text into 0 instead of failing.
 */
#include "Halvex/Updater/HalvexAppVersion.h"

#include "Platform/Bundle/MainBundle.h"
#include "Platform/ParseNumber.h"

#ifndef HALVEX_UPDATE_SERVER_URL
// Used only when the build does not define the macro itself.
#define HALVEX_UPDATE_SERVER_URL "https://127.0.0.1:8443"
#endif

namespace halvex {

BundleInfo mainBundleInfo() {
    return [](const std::string& key) { return MainBundle::infoValue(key); };
}

std::string HalvexAppVersion::shortVersion(const BundleInfo& info) {
    return info(MainBundle::versionKey).value_or("0");
}

std::int64_t HalvexAppVersion::build(const BundleInfo& info) {
    return parseBuild(info(MainBundle::buildKey));
}

std::int64_t HalvexAppVersion::parseBuild(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    std::string_view digits = *text;
    const bool negative = digits.front() == '-';
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    // Only one sign is allowed and the rest must be digits: "+7" gives 7 and "-12" gives -12,
    // while "1.2", "+-5" and a lone sign give 0.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    const auto value = parseNumber<std::int64_t>(digits);
    if (!value) return 0;
    return negative ? -*value : *value;
}

const char* const ServiceConfig::defaultServerURL = HALVEX_UPDATE_SERVER_URL;

std::string ServiceConfig::serverURL(const BundleInfo& info) {
    const auto configured = info("HXServerURL");
    // An empty entry counts as missing, so it too leads to the built-in address.
    return configured && !configured->empty() ? *configured : defaultServerURL;
}

}  // namespace halvex
