#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Halvex/App/ChargeActions.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexCore/Hardware/ChargeBackendKind.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {
namespace {

using ChargeActionsTest = AppModelFixture;

// A link that launches the application comes before the model knows the backend: on the
// native limit without the daemon, a limit under 80 % is raised only once that is known.
TEST_F(ChargeActionsTest, LinksThatComeBeforeTheFirstHardwareStepAreActedOnAfterIt) {
    hardware->engineSide.setBackend(ChargeBackendKind::nativeMCL);
    hardware->engineSide.setHelperAvailable(false);
    AppModelChargeActions links(model(), AppModelChargeActions::Timing::afterFirstHardwareStep);
    links.setLimitEnabled(false);
    links.setUpperLimit(70);
    links.setLimitEnabled(true);
    EXPECT_EQ(model().settings.get().policy.upperLimit, 80);
    EXPECT_TRUE(model().settings.get().policy.limitEnabled);

    tickOnce();
    EXPECT_EQ(model().settings.get().policy.upperLimit, 80);
    EXPECT_TRUE(model().settings.get().policy.limitEnabled) << "performed out of order";
    EXPECT_EQ(model().errorMessage.get(),
              std::optional<std::string>(
                  "The native macOS limit starts at 80%. Install the helper to set lower limits."));

    // From then on at once.
    links.setLimitEnabled(false);
    EXPECT_FALSE(model().settings.get().policy.limitEnabled);
}

TEST_F(ChargeActionsTest, TheMenuActsAtOnce) {
    AppModelChargeActions menu(model());
    menu.setUpperLimit(85);
    EXPECT_EQ(model().settings.get().policy.upperLimit, 85);
}

}  // namespace
}  // namespace halvex::test
