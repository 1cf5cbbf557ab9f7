#pragma once

#include <optional>

#include "HalvexHelper/ConsoleUserSource.h"

namespace halvex {

/// The console user as the system reports it.
class SystemConsoleUser final : public ConsoleUserSource {
public:
    std::optional<UserIds> copyConsoleUser() override;
};

}  // namespace halvex
