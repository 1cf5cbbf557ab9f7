/*
 * Checks which rows the navigation list shows for a policy, an engine mode and a helper state,
 * first by setting these directly and then through the application model. Four rows are there
 * throughout; a fifth, about the helper, comes and goes with the helper's state. In the model
 * tests a change is followed by update() before the list is read, and clicks on the helper row are
 * judged by their effect on the model.
 */
#include <gtest/gtest.h>

#include "HalvexUI/Popover/NavigationList.h"
#include "PointerEvents.h"
#include "PopoverFixture.h"

namespace halvex::test {
namespace {

TEST(NavigationList, DaemonRowByHelperState) {
    const struct {
        HelperState state;
        const char* title;
        // Set where the user has something to do; the two states that are still in progress go
        // without.
        bool badge;
    } rows[] = {
        {HelperState::notResponding(HelperProbe::missingSocket()), "Repair helper", true},
        {HelperState::starting(), "Connecting to helper…", false},
        {HelperState::installing(), "Installing helper…", false},
        {HelperState::notInstalled(), "Install helper", true},
        {HelperState::needsApproval(), "Allow helper in background", true},
        {HelperState::outdated(), "Update helper", true},
    };
    for (const auto& r : rows) {
        const auto row = NavigationList::helperRow(r.state);
        ASSERT_TRUE(row.has_value()) << r.title;
        EXPECT_EQ(row->title, QString::fromUtf8(r.title));
        EXPECT_EQ(row->badge, r.badge) << r.title;
        EXPECT_EQ(row->icon, QStringLiteral("lock.shield.fill"));
    }
    // A connected helper needs no attention, so there is no row at all rather than an empty one.
    EXPECT_EQ(NavigationList::helperRow(HelperState::connected()), std::nullopt);
}

TEST(NavigationList, RowsAndDividersFollowTheState) {
    NavigationList list({}, {});
    ChargePolicy policy;
    list.setState(policy, EngineMode::topUp(Date{0}), HelperState::connected());
    EXPECT_EQ(list.visibleRows().size(), 4u);
    // Dividers stand between rows, so there is one fewer: 3 for 4 rows, 4 for 5.
    EXPECT_EQ(list.visibleDividers(), 3);
    EXPECT_EQ(list.row(0).content().value, QStringLiteral("80%"));
    EXPECT_EQ(list.row(1).content().value, QStringLiteral("Running"));
    // Switching the limit off wins over its number: the row reads "Off", not "65%".
    policy.limitEnabled = false;
    policy.upperLimit = 65;
    list.setState(policy, EngineMode::failed("x"), HelperState::notInstalled());
    EXPECT_EQ(list.visibleRows().size(), 5u);
    EXPECT_EQ(list.visibleDividers(), 4);
    EXPECT_EQ(list.row(0).content().value, QStringLiteral("Off"));
    // A failed engine mode leaves the second row without a value; the failure text isn't shown
    // there.
    EXPECT_EQ(list.row(1).content().value, std::nullopt);
    EXPECT_EQ(list.row(4).content().title, QStringLiteral("Install helper"));
    EXPECT_TRUE(list.row(4).content().badge);
}

class NavigationListOnHome : public PopoverFixture {};

TEST_F(NavigationListOnHome, DaemonRowFollowsTheModelAndActs) {
    view();
    auto& list = home().navigation();
    EXPECT_EQ(list.visibleRows().size(), 5u);  // files missing: install
    model().helperAvailable.set(true);
    update();
    EXPECT_EQ(list.visibleRows().size(), 4u);

    model().helperAvailable.set(false);
    // The files are still missing here, so this also shows that a running installation takes
    // precedence over the offer to install.
    model().installingHelper.set(true);
    update();
    EXPECT_EQ(list.row(4).content().title, QStringLiteral("Installing helper…"));
    NavRow& row = list.row(4);
    // Sized by hand so that the click at x = 100 surely lands inside the row.
    row.resize(296, row.height());
    click(row, QPointF(100, row.height() / 2.0));
    update();
    EXPECT_EQ(model().statusMessage.get(), std::nullopt);  // nothing to do while installing

    model().installingHelper.set(false);
    model().helperNeedsApproval.set(true);
    update();
    EXPECT_EQ(list.row(4).content().title, QStringLiteral("Allow helper in background"));
    // Clicks through the reference taken earlier, so the list must keep the row object and change
    // its content and action in place.
    click(row, QPointF(100, row.height() / 2.0));
    update();
    EXPECT_EQ(model().statusMessage.get(),
              "Turn on Halvex under Allow in the Background. Halvex reconnects by itself.");
    // The click does two things: it shows the instructions and leaves the model waiting for
    // approval.
    EXPECT_TRUE(model().awaitingApproval());
}

}  // namespace
}  // namespace halvex::test
