#pragma once

#include "Halvex/Model/ModelServices.h"
#include "HalvexCore/Assertions/AssertionManager.h"

namespace halvex {

/// The power assertions of the system, through the charging core's manager.
class ManagedAssertions final : public PowerAssertionControl {
public:
    void setPreventSleep(bool on, std::string_view reason) override { manager_.setPreventSleep(on, reason); }
    void setDisplayAwake(bool on, std::string_view reason) override { manager_.setDisplayAwake(on, reason); }
    void releaseAll() override { manager_.releaseAll(); }
    const AssertionManager& manager() const { return manager_; }

private:
    AssertionManager manager_;
};

}  // namespace halvex
