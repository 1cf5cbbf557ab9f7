#pragma once

#include <map>
#include <optional>
#include <string>

#include "Halvex/Updater/BundleInfo.h"

namespace halvex::test {

/// A bundle's information read from `values`, which the test may change at any time.
inline BundleInfo scriptedBundleInfo(const std::map<std::string, std::string>& values) {
    return [&values](const std::string& key) -> std::optional<std::string> {
        const auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace halvex::test
