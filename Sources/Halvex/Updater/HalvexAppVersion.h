#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Halvex/Updater/BundleInfo.h"

namespace halvex {

/// The application's own version and build, from its bundle's information.
struct HalvexAppVersion {
    /// "CFBundleShortVersionString", else "0".
    static std::string shortVersion(const BundleInfo& info = mainBundleInfo());
    /// "CFBundleVersion" when it is a whole decimal integer, else 0.
    static std::int64_t build(const BundleInfo& info = mainBundleInfo());
    /// A build text as `build` reads it: an optional sign and decimal digits, nothing around them.
    static std::int64_t parseBuild(const std::optional<std::string>& text);
};

/// Where the update service lives.
struct ServiceConfig {
    /// Used when the bundle names no service.
    static const char* const defaultServerURL;
    /// "HXServerURL" when it is a non-empty string, else the built-in address.
    static std::string serverURL(const BundleInfo& info = mainBundleInfo());
};

}  // namespace halvex
