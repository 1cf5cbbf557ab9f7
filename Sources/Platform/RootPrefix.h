#pragma once

#include <string>
#include <string_view>

namespace halvex {

/// Resolves the product's fixed absolute paths under one root prefix.
///
/// The prefix comes from the environment variable HALVEX_ROOT (default "/"),
/// read once per process; tests point it at a temporary folder. Nothing a
/// client sends ever reaches this function.
class RootPrefix {
public:
    /// The prefix in force, without a trailing slash ("" for "/").
    static std::string prefix();

    /// `absolutePath` (which starts with "/") under the prefix.
    static std::string resolve(std::string_view absolutePath);

    /// Replaces the prefix for this process (tests and the simulated laptop only).
    static void overrideForProcess(std::string prefix);
};

}  // namespace halvex
