#include <gtest/gtest.h>

#include "Halvex/Model/SystemModelServices.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Support/PlatformRecorders.h"

namespace halvex {
namespace {

using test::RecordingNotificationCenter;
using test::RecordingPasteboard;
using test::ScriptedAlertPresenter;

// Each input left out in turn is refused before anything of the system is opened.
TEST(AppModelSystemServicesTest, EveryInputOfTheCallerIsRequired) {
    // Called anew for each round, so a removal leaves exactly one input empty and nothing carries
    // over from the round before.
    const auto complete = [] {
        SystemModelServices::Inputs inputs;
        inputs.mainQueue = std::make_shared<DrainedMainQueue>(std::make_shared<ManualClock>());
        inputs.notificationCenter = std::make_shared<RecordingNotificationCenter>();
        inputs.alerts = std::make_shared<ScriptedAlertPresenter>();
        inputs.pasteboard = std::make_shared<RecordingPasteboard>();
        return inputs;
    };
    const std::vector<std::function<void(SystemModelServices::Inputs&)>> removals = {
        [](auto& i) { i.mainQueue.reset(); },
        [](auto& i) { i.notificationCenter.reset(); },
        [](auto& i) { i.alerts.reset(); },
        [](auto& i) { i.pasteboard.reset(); },
    };
    // The number printed on a failure is the position in removals: 0 is the main queue and 2 the
    // alerts.
    for (std::size_t index = 0; index < removals.size(); ++index) {
        auto inputs = complete();
        removals[index](inputs);
        EXPECT_THROW(SystemModelServices::make(std::move(inputs)), std::invalid_argument)
            << "removal " << index;
    }
}

TEST(AppModelSystemServicesTest, TheStandInApprovalAllowsEveryJob) {
    AllowingBackgroundApproval approval;
    EXPECT_EQ(approval.statusForLegacyPlist("/Library/LaunchDaemons/com.halvex.helper.plist"),
              LoginItemStatus::enabled);
    // There is no result to check; the call only has to return without throwing.
    approval.openLoginItemsSettings();
}

}  // namespace
}  // namespace halvex
