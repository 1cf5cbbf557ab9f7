#pragma once

#include <functional>
#include <optional>
#include <string>

namespace halvex {

/// Reads a string value of the application bundle's information; absent when missing
/// or not a string. Injected so that tests give the updater a bundle of their own.
using BundleInfo = std::function<std::optional<std::string>(const std::string& key)>;

/// The running application's bundle.
BundleInfo mainBundleInfo();

}  // namespace halvex
