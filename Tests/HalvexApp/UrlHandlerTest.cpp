/*
 * Feeds URL strings to the handler and compares the ordered list of actions they cause with the
 * expected list. One recorder stands in for both action targets, and an observer adds
 * settings-pane notifications to the same list, so the order across all of these is checked as
 * well. A check clears the list, hands over the URLs and drains the main queue before it compares.
 * The tests cover the address table with its fallbacks, several URLs in one call, the length
 * limit, and targets that are not set.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Halvex/App/ChargeActions.h"
#include "Halvex/App/UrlAction.h"
#include "Halvex/App/UrlHandler.h"
#include "Halvex/App/WindowActions.h"
#include "Halvex/Model/AppNotifications.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace halvex::test {
namespace {

/// Records every call of the model's and the status item's actions, in one list.
class Recorder final : public ChargeActions, public WindowActions {
public:
    std::vector<std::string> calls;

    void setUpperLimit(int percent) override { calls.push_back("limit " + std::to_string(percent)); }
    void setLimitEnabled(bool on) override { calls.push_back(on ? "limit on" : "limit off"); }
    void startTopUp() override { calls.push_back("top-up"); }
    void startDischarge(int target) override { calls.push_back("discharge " + std::to_string(target)); }
    void startCalibration() override { calls.push_back("calibrate"); }
    void stopActiveSession() override { calls.push_back("stop"); }
    void show(PopoverRoute route) override { calls.push_back("show " + std::string(rawValue(route))); }
    void openSettings() override { calls.push_back("settings"); }
    void openSetup(std::optional<bool> tour) override {
        // The three states of the optional stay distinct: no value, true for the tour and false
        // for the checklist.
        calls.push_back(tour ? (*tour ? "setup tour" : "setup checklist") : "setup");
    }
    void restartTour() override { calls.push_back("tour"); }
};

class UrlHandlerTest : public ::testing::Test {
protected:
    UrlHandlerTest() {
        // The recorder is declared after the handler, but the constructor body runs once all
        // members exist, so its address can be passed here.
        handler.setTargets(&recorder, &recorder);
        paneObservation =
            notifications.observe(kSelectSettingsPaneNotification, [this](const std::any& object) {
                const auto* pane = notificationObject<SettingsPane>(object);
                // A payload that is not a SettingsPane is recorded as "pane ?", so a wrong object
                // type shows up as a mismatch instead of being lost.
                recorder.calls.push_back("pane " + (pane ? std::string(rawValue(*pane)) : std::string("?")));
            });
    }

    std::vector<std::string> perform(const std::vector<std::string>& urls) {
        recorder.calls.clear();
        handler.handle(urls);
        // Work the handler left on the main queue runs here; without the drain, a queued call
        // would be absent from the returned list.
        mainQueue->drain();
        return recorder.calls;
    }

    // The queue must come before the notification center, and the center before the handler,
    // because members are built in this order and each is passed to the next.
    std::shared_ptr<DrainedMainQueue> mainQueue = std::make_shared<DrainedMainQueue>();
    NotificationCenter notifications{mainQueue};
    UrlHandler handler{notifications};
    Recorder recorder;
    // Declared last and therefore destroyed first, before the recorder that its callback writes
    // to.
    NotificationCenter::Observation paneObservation;
};

using Calls = std::vector<std::string>;

// Hosts and route names are case-sensitive: Open does nothing, while open/Energy falls back to
// home. A limit that is no number or is too large becomes 80, whereas -5 is passed on unclamped.
// The first target parameter decides, so target=x&target=30 gives 60 and not 30. Scheme, user,
// port and fragment make no difference, but a URL without a host or with a broken escape such as
// %zz causes no call.
TEST_F(UrlHandlerTest, EveryHostAndFallBackOfTheTable) {
    struct Case {
        const char* url;
        Calls calls;
    };
    const Case cases[] = {
        {"halvex://open", {"show home"}},
        {"halvex://open/xyz", {"show home"}},
        {"halvex://open/energy/", {"show energy"}},
        {"halvex://open//limit//", {"show limit"}},
        {"halvex://open/Energy", {"show home"}},
        {"halvex://limit", {"limit 80", "limit on"}},
        {"halvex://limit/abc", {"limit 80", "limit on"}},
        {"halvex://limit/+70", {"limit 70", "limit on"}},
        {"halvex://limit/-5", {"limit -5", "limit on"}},
        {"halvex://limit/70/", {"limit 70", "limit on"}},
        {"halvex://limit/7 0", {}},
        {"halvex://limit/+", {"limit 80", "limit on"}},
        {"halvex://limit/+-3", {"limit 80", "limit on"}},
        {"halvex://limit/99999999999999999999", {"limit 80", "limit on"}},
        {"halvex://limit/0x46", {"limit 80", "limit on"}},
        {"halvex://limit/%37%30", {"limit 70", "limit on"}},
        {"halvex://fullcharge", {"top-up"}},
        {"halvex://topup", {"top-up"}},
        {"halvex://discharge", {"discharge 60"}},
        {"halvex://discharge?target=", {"discharge 60"}},
        {"halvex://discharge?target", {"discharge 60"}},
        {"halvex://discharge?target=45", {"discharge 45"}},
        {"halvex://discharge?target=40&target=30", {"discharge 40"}},
        {"halvex://discharge?other=1&target=35", {"discharge 35"}},
        {"halvex://discharge?target=x&target=30", {"discharge 60"}},
        {"halvex://calibrate", {"calibrate"}},
        {"halvex://stop", {"stop"}},
        {"halvex://settings/heat", {"settings", "pane heat"}},
        {"halvex://settings", {"settings"}},
        {"halvex://settings/nothing", {"settings"}},
        {"halvex://settings/about/", {"settings", "pane about"}},
        {"halvex://info", {"show analytics"}},
        {"halvex://tour", {"tour"}},
        {"halvex://Open/home", {}},
        {"halvex://LIMIT/70", {}},
        {"halvex://unknown/1", {}},
        {"halvex:limit/70", {}},
        {"limit/70", {}},
        {"", {}},
        {"halvex://limit/%zz", {}},
        {"halvex://user@limit:99/65", {"limit 65", "limit on"}},
        {"other://limit/65", {"limit 65", "limit on"}},
        {"halvex://limit/65#fragment", {"limit 65", "limit on"}},
    };
    for (const auto& c : cases) EXPECT_EQ(perform({c.url}), c.calls) << c.url;
}

TEST_F(UrlHandlerTest, SeveralUrlsArePerformedInTheOrderGiven) {
    // The unknown host in the middle is skipped without stopping the URL after it.
    EXPECT_EQ(perform({"halvex://stop", "halvex://limit/65", "halvex://bogus", "halvex://open/actions"}),
              (Calls{"stop", "limit 65", "limit on", "show actions"}));
}

TEST_F(UrlHandlerTest, AUrlLongerThanTwoKibibytesIsIgnored) {
    // The prefix, these zeros and the final "70" add up to exactly maxLength, the longest URL
    // still accepted; the leading zeros leave the number at 70.
    const std::string path(UrlAction::maxLength - std::string("halvex://limit/").size() - 2, '0');
    EXPECT_EQ(perform({"halvex://limit/" + path + "70"}), (Calls{"limit 70", "limit on"}));
    // One more zero puts the URL one character over the limit, and it is dropped whole rather than
    // cut.
    EXPECT_EQ(perform({"halvex://limit/" + path + "070"}), Calls{});
}

TEST_F(UrlHandlerTest, ActionsWaitForTheirTargetsToExist) {
    handler.setTargets(nullptr, nullptr);
    EXPECT_EQ(perform({"halvex://limit/70", "halvex://settings/heat", "halvex://open", "halvex://tour"}),
              Calls{});
    // With the charge target alone, settings/heat records no pane either, so the pane notification
    // depends on the window target being set.
    handler.setTargets(&recorder, nullptr);
    EXPECT_EQ(perform({"halvex://limit/70", "halvex://settings/heat"}), (Calls{"limit 70", "limit on"}));
    handler.setTargets(nullptr, &recorder);
    EXPECT_EQ(perform({"halvex://calibrate", "halvex://info"}), (Calls{"show analytics"}));
}

}  // namespace
}  // namespace halvex::test
