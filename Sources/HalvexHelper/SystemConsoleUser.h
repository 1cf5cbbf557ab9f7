#pragma once

#include <functional>
#include <memory>

#include "HalvexHelper/ConsoleUserSource.h"

namespace halvex {

/// The console user as the system reports it.
class SystemConsoleUser final : public ConsoleUserSource {
public:
    std::optional<UserIds> copyConsoleUser() override;
    std::shared_ptr<void> watchChanges(std::function<void()> changed, std::function<void()> ended) override;
};

}  // namespace halvex
