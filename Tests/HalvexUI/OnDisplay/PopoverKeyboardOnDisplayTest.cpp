// The dashboard popover from the keyboard alone, on a real X server with a tray: Tab walks
// each screen in the order it is seen, every stop shows the ring and has its label as its
// name, and the keys work the controls a click works.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ApplicationOnDesktop.h"
#include "FocusWalk.h"
#include "Halvex/Energy/Confirmation.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/LimitEditor.h"
#include "HalvexUI/Energy/ModeChip.h"
#include "HalvexUI/Energy/ProcessDetails.h"
#include "HalvexUI/Energy/ProcessRow.h"
#include "HalvexUI/Energy/ProcessRowHeader.h"
#include "HalvexUI/Energy/QuickQuitButton.h"
#include "HalvexUI/Energy/RowExpansion.h"
#include "HalvexUI/Energy/StepSlider.h"
#include "HalvexUI/Popover/BackButton.h"
#include "HalvexUI/Popover/LimitPane.h"
#include "HalvexUI/Popover/NavigationList.h"
#include "HalvexUI/Popover/PopoverHome.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/Popover/SubPaneHeader.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/NavRow.h"
#include "HalvexUI/Views/SailingRangeBar.h"
#include "Support/App/EnergyScript.h"

namespace halvex::test {
namespace {

using Names = std::vector<std::string>;

// Puts the energy screen on top of the desktop fixture. The helpers read the pane through the open
// popover, so a test calls openPopover(PopoverRoute::energy) before listProcesses() or
// energyPane().
class PopoverKeyboard : public ApplicationOnDesktop {
protected:
    /// Lets an opening or closing row grow to its full height on the model's clock.
    void finishRows() {
        // The model's queues run first, so a toggle still on its way reaches the row before the
        // clock jumps; the rest afterwards lets the row lay out and paint at its final height.
        settle();
        clock->advance(RowExpansion::duration);
        rest(150);
    }
    EnergyPane& energyPane() {
        // Looked up on each call, because the sub pane's screen depends on the route: on any route
        // but energy the cast yields null and the expectation fails.
        auto* pane = qobject_cast<EnergyPane*>(controller->popover()->view().subPane().screen());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    /// Three processes listed by energy: compiler, then the Editor app, then browser.
    void listProcesses() {
        // The monitor is made with the model.
        EnergyScript(*energy, clock, [this] { settle(); }).listEditorBuildAndBrowser();
        // The listing reaches the screen through the model's queues, so the rows are waited for.
        // The tests then find them by pid: 100 is the Editor, 200 the compiler.
        EXPECT_TRUE(waitFor([&] { return energyPane().rows().size() == 3; })) << "the screen listed no rows";
    }
    // Builds a limit in the form the throttler publishes, keyed by its root pid. The name is
    // fixed, so it suits the Editor's root, 100; 1500 milliwatts there is what the Limit button
    // reads out as "Limit, 1.5 W".
    ActiveLimit powerCap(Pid root, std::int64_t milliwatts) const {
        ActiveLimit limit;
        limit.id = ActiveLimit::manualId(root);
        limit.name = "Editor";
        limit.spec = ThrottleSpec{ThrottleKind::power, 50, milliwatts, false};
        limit.roots = {root};
        limit.processCount = 1;
        return limit;
    }
};

TEST_F(PopoverKeyboard, TabWalksEveryScreenInTheOrderItIsSeenEachStopWithItsRingAndItsLabel) {
    struct Screen {
        const char* name;
        PopoverRoute route;
        /// Puts the screen, once shown, in the state walked.
        std::function<void()> stage;
        // Accessible names in Tab order. The walk may enter the circle at another stop, since
        // expectRound turns what it met until the first label here leads.
        Names stops;
    };
    // The screens run in this order over one model, so whatever a stage sets stays set for those
    // after it unless a later stage resets it.
    const std::vector<Screen> screens{
        {"home with a failure and a discharge",
         PopoverRoute::home,
         [&] {
             model().errorMessage.set(std::string("The helper did not answer."));
             setEngine(model(), EngineMode::discharging(40, clock->now()), false, clock->now() + 600);
         },
         {"Menu", "Dismiss", "Stop", "All", "Charge limit, 80%", "Actions, Running", "Analytics",
          "Energy use"}},
        {"charge limit with drift on",
         PopoverRoute::limit,
         [&] {
             // Clears the failure and the discharge that the home case left in the model, so this
             // screen is walked with the engine back to normal.
             model().errorMessage.set(std::nullopt);
             setEngine(model(), EngineMode::normal());
             // Both settings show in the expected stops: drift on goes with "Drift range", and the
             // threshold of 45 is the number in "Pause above 45°C".
             changeSettings([](AppSettings& settings) {
                 settings.policy.sailingEnabled = true;
                 settings.policy.heatThresholdCelsius = 45;
             });
         },
         {"Back", "Limit charging", "Charge limit", "60%", "70%", "80%", "85%", "90%", "100%", "Drift",
          "Drift range", "Pause above 45°C"}},
        {"actions",
         PopoverRoute::actions,
         [] {},
         {"Back", "Start full charge", "Start discharge", "Start calibration"}},
        {"analytics", PopoverRoute::analytics, [] {}, {"Back", "Charge", "Power", "Temp", "12H"}},
        {"energy with the Editor open on its power cap",
         PopoverRoute::energy,
         [&] {
             listProcesses();
             // Published after the rows exist and before the toggle, with a rest between: the row
             // has to know its limit when it opens, or it would not open onto the editor.
             throttler->publish({powerCap(100, 1500)});
             rest(150);
             // A row with a limit opens onto its editor.
             energyPane().toggle(100);
             // A row still growing would spoil the walk: ringBetween compares two pictures of one
             // stop and answers false when their sizes differ.
             finishRows();
         },
         {"Back", "Energy", "CPU", "Memory", "Grouping", "Copy this list as a Markdown table", "compiler",
          "Editor", "Copy", "Limit, 1.5 W",
          // What Limit opens, under the actions, comes from Limit, before Quit and Force.
          "Off", "E-cores", "Power cap", "Power cap amount", "Full speed while it's the app in front",
          "On battery", "Always", "Quit", "Force", "browser", "Rules"}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        openPopover(screen.route);
        // Staged only once the popover is open, because the energy stage reaches into the screen
        // on show; the rest lets the changes be drawn before the first Tab.
        screen.stage();
        rest(150);
        walk.expectRound(screen.stops);
        // Hides the popover so the next screen is opened afresh and not switched to. The
        // controller keeps the window, which is why it can still be asked whether it is visible.
        controller->popover()->dismiss();
        ASSERT_TRUE(waitFor([&] { return !controller->popover()->isVisible(); }));
    }
}

TEST_F(PopoverKeyboard, ReturnOpensAHomeRowAndEscapeComesBackToItWithItsRing) {
    PopoverWindow& popover = openPopover(PopoverRoute::home);
    // The reference is held across the trip to the other screen and back, so the later focus check
    // asks for this very widget, not just for a row with the same label.
    NavRow& row = popover.view().home().navigation().rowFor(PopoverRoute::actions);
    ASSERT_TRUE(walk.tabTo(row));
    press(XInput::enter);
    ASSERT_TRUE(waitFor([&] { return popover.view().route() == PopoverRoute::actions; }))
        << "Return on the row opened nothing";
    EXPECT_TRUE(waitFor([&] { return !popover.view().isSwitching(); }));
    // The keys go on from the top of the new screen.
    EXPECT_EQ(QApplication::focusWidget(), &popover.view().subPane().header().backButton());

    press(XInput::escape);
    ASSERT_TRUE(waitFor([&] { return popover.view().route() == PopoverRoute::home; }));
    // The columns slide before the keys go to them, so the focus is compared only after the switch
    // has ended.
    EXPECT_TRUE(waitFor([&] { return !popover.view().isSwitching(); }));
    EXPECT_TRUE(popover.isVisible());
    ASSERT_EQ(QApplication::focusWidget(), &row) << "the focus did not come back to the row that opened it";
    EXPECT_TRUE(KeyboardFocus::shown(row));
    // Taken while the row has the focus; the Tab below moves it on, and the second picture shows
    // the row without it. Were the focus to stay, the two would be alike and ringBetween would
    // answer false.
    const QImage focused = row.grab().toImage();
    press(XInput::tab);
    EXPECT_TRUE(ringBetween(focused, row.grab().toImage())) << "the row shows no ring after Escape";
}

TEST_F(PopoverKeyboard, ArrowKeysStepTheChargeLimitAndTheDriftRange) {
    // Set before the popover opens, so both controls start from known values: the first Right
    // takes the limit from 80 to 85 and the lower bound from 70 to 71.
    changeSettings([](AppSettings& settings) {
        settings.policy.upperLimit = 80;
        settings.policy.lowerLimit = 70;
        settings.policy.sailingEnabled = true;
    });
    PopoverWindow& popover = openPopover(PopoverRoute::limit);
    auto* pane = qobject_cast<LimitPane*>(popover.view().subPane().screen());
    ASSERT_NE(pane, nullptr);
    // Returns a fresh copy of the model's settings at each call, so the checks see what was saved
    // and not merely what the control displays.
    const auto policy = [&] { return model().settings.get().policy; };
    struct Case {
        const char* name;
        QWidget* control;
        std::function<int()> saved;
        /// What each arrow leaves saved: Right, Right, Left, Up, Down.
        std::vector<int> steps;
    };
    // The limit moves by 5 and the drift bound by 1. The first case ends with the limit at 85,
    // which leaves the bound room to go up to 72 in the second.
    const std::vector<Case> cases{
        {"the charge limit",
         pane->findChild<LimitSlider*>(),
         [&] { return policy().upperLimit; },
         {85, 90, 85, 90, 85}},
        {"the drift range's lower bound",
         pane->findChild<SailingRangeBar*>(),
         [&] { return policy().lowerLimit; },
         {71, 72, 71, 72, 71}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_NE(test.control, nullptr);
        ASSERT_TRUE(walk.tabTo(*test.control)) << "Tab never reached it";
        const unsigned keys[] = {XInput::arrowRight, XInput::arrowRight, XInput::arrowLeft, XInput::arrowUp,
                                 XInput::arrowDown};
        for (std::size_t index = 0; index < test.steps.size(); ++index) {
            press(keys[index]);
            // Neighbouring values in steps differ, so a wait cannot be met by what the previous
            // key saved: after 85, 90 the Left must really bring back 85.
            EXPECT_TRUE(waitFor([&] { return test.saved() == test.steps[index]; }, 10000))
                << "key " << index << ": " << test.saved() << " saved, " << test.steps[index] << " expected";
        }
        EXPECT_EQ(QApplication::focusWidget(), test.control) << "an arrow moved the focus";
    }
}

TEST_F(PopoverKeyboard, AProcessRowOpensBySpaceAndReturnAndItsLimitIsSetByKeys) {
    openPopover(PopoverRoute::energy);
    listProcesses();
    EnergyPane& pane = energyPane();
    ProcessRow& row = *pane.row(200);
    ASSERT_TRUE(walk.tabTo(row.header())) << "Tab never reached the row";
    EXPECT_EQ(accessibleName(row.header()), "compiler");

    // The cast gives both entries one type, which a braced list in a range-for needs. Each key
    // opens and closes the row, so the second starts from the same closed row as the first.
    for (const unsigned key : {unsigned(' '), XInput::enter}) {
        press(key);
        EXPECT_TRUE(waitFor([&] { return row.input().expanded; })) << "the key did not open the row";
        finishRows();
        press(key);
        EXPECT_TRUE(waitFor([&] { return !row.input().expanded; })) << "the key did not close the row";
        finishRows();
    }
    press(XInput::enter);
    ASSERT_TRUE(waitFor([&] { return row.input().expanded; }));
    finishRows();

    // Into the row: its Limit opens the editor, whose chip sets a power cap.
    ASSERT_TRUE(walk.tabTo(*row.details().limitButton()));
    press(' ');
    ASSERT_TRUE(waitFor([&] { return row.editing(); })) << "Space on Limit opened no editor";
    ModeChip* powerChip = nullptr;
    // The chip is picked by its text; if none matches, the pointer stays null and the assertion
    // below ends the test before it is used.
    for (ModeChip* chip : row.editor().chips()) {
        if (chip->text() == "Power cap") powerChip = chip;
    }
    ASSERT_NE(powerChip, nullptr);
    ASSERT_TRUE(walk.tabTo(*powerChip)) << "Tab never reached the editor's chips";
    press(' ');
    // Nothing has been applied up to here, so the first entry to appear is the chip's doing.
    ASSERT_TRUE(waitFor([&] { return !throttler->applied.empty(); })) << "Space on the chip applied nothing";
    EXPECT_EQ(throttler->applied.back().spec.kind, ThrottleKind::power);
    // Kept as the starting point, so the test holds whatever cap the chip begins with.
    const std::int64_t chosen = throttler->applied.back().spec.milliwatts;

    // The cap's slider is the next stop, and the arrows step it.
    press(XInput::tab);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == row.editor().slider(); }))
        << "the stop after the chosen chip is not the cap's slider";
    press(XInput::arrowRight);
    // The last entry is read anew at each poll. Until the arrow's change is applied it is still
    // the chip's own, equal to chosen, so only a higher cap ends the wait.
    EXPECT_TRUE(waitFor([&] { return throttler->applied.back().spec.milliwatts > chosen; }))
        << "Right did not raise the cap";
}

// Space and Return press a button alike: once, as the key goes down, however often the
// server repeats a held key. So a held key arms a two-step confirmation and never gets past it.
TEST_F(PopoverKeyboard, AHeldSpaceOrReturnArmsAConfirmationAndNeverConfirmsIt) {
    openPopover(PopoverRoute::energy);
    listProcesses();
    EnergyPane& pane = energyPane();
    ProcessRow& row = *pane.row(200);
    struct Step {
        const char* name;
        /// Shows the button; returns it.
        std::function<QAbstractButton&()> show;
        std::function<bool()> armed;
    };
    // The order matters: the second step's toggle closes the row that the first one opened, and
    // only then is the list sorted by memory, where the quick quit is shown.
    const std::vector<Step> steps{
        {"the open row's Force",
         [&]() -> QAbstractButton& {
             pane.toggle(200);
             finishRows();
             return *row.details().forceButton();
         },
         [&] { return row.confirmForce(); }},
        {"the memory list's quick quit",
         [&]() -> QAbstractButton& {
             pane.toggle(200);
             finishRows();
             energy->monitor().setSort(ProcessSort::memory);
             settle();
             return *row.header().quickQuit();
         },
         [&] { return row.confirmQuit(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QAbstractButton& button = step.show();
        ASSERT_TRUE(waitFor([&] { return button.isVisible(); }));
        int presses = 0;
        // Counts clicks, not key events, so repeats that the button ignores leave it at 1. The
        // handler refers to a local of this pass while the button lives on, hence the disconnect
        // at the end.
        const auto counted =
            QObject::connect(&button, &QAbstractButton::clicked, &button, [&presses] { ++presses; });
        for (const unsigned key : {unsigned(' '), XInput::enter}) {
            SCOPED_TRACE(key == ' ' ? "Space" : "Return");
            presses = 0;
            ASSERT_TRUE(walk.tabTo(button)) << "Tab never reached it";
            // Four repeats mean at least five presses from the server. Checking before the release
            // shows that the click came as the key went down; the check after it would catch a
            // second click on letting go.
            ASSERT_TRUE(hold(key, 4, [&] { EXPECT_EQ(presses, 1) << "while the key was down"; }))
                << "the server did not repeat the key";
            EXPECT_EQ(presses, 1) << "once the key was let go";
            // A second click would have confirmed and ended the armed state. The confirmation runs
            // on the test's clock, so however long the key is held in real time, it does not lapse
            // by itself.
            EXPECT_TRUE(step.armed()) << "the held key got past the confirmation";
            // The confirmation runs out before the next key.
            clock->advance(Confirmation::window);
            // Return has to meet an unarmed button: were Space's confirmation still open, Return's
            // first press would confirm it.
            ASSERT_TRUE(waitFor([&] { return !step.armed(); }));
        }
        QObject::disconnect(counted);
    }
}

}  // namespace
}  // namespace halvex::test
