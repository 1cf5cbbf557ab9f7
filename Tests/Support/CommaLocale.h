#pragma once

#include <optional>
#include <string>

#include "Support/ScopedEnvironment.h"

namespace halvex::test {

/// While it lives, every category of the process's locale is German, whose decimal
/// separator is a comma; then the previous locale is back. The locale is compiled from the
/// system's definitions (Debian's `locales`) into a temporary folder once a process and
/// loaded through LOCPATH, so that no machine needs it installed and none has its own
/// locales changed.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    /// Why the locale is not in force; empty when it is.
    const std::string& failure() const { return failure_; }

    /// Its name, as setlocale takes it.
    static constexpr const char* name = "de_DE.UTF-8";

private:
    std::string previous_;
    std::optional<ScopedEnvironment> path_;
    std::string failure_;
};

}  // namespace halvex::test
