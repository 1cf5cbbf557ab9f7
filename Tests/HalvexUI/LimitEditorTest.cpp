/*
 * Drives one limit editor for a made-up process with pid 40, checking what it displays and what it
 * asks of a scripted throttler. Published limits reach the editor through the fixture's observer,
 * which calls show() and so hands over the process, the metric and the limit now in force.
 * Requests go the other way, through select, chooseStep, chooseOff or a click, and end up in the
 * throttler's applied and released lists or come back as a refusal. The editor learns of a changed
 * process, metric or band flag only with new input, so a test that alters one calls show() or
 * publishes afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextDocument>
#include <algorithm>

#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Energy/LimitEditor.h"
#include "HalvexUI/Energy/ModeChip.h"
#include "HalvexUI/Energy/StepSlider.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "PaneOnModel.h"
#include "SliderRing.h"

namespace halvex::test {
namespace {

/// A limit editor on the model's scripted throttler; every publish of the
/// throttler is handed back to the editor as the row would.
class LimitEditorTest : public PaneOnModel {
protected:
    LimitEditorTest() {
        process.pid = 40;
        process.name = "Editor";
        process.isApp = true;
        process.cpuPercent = 80;
        process.watts = 0.3;
        process.processCount = 1;
        process.path = "/usr/bin/editor";
        // The editor has to exist before the observer is added, because show() dereferences it.
        // The closing show() gives it a first input without waiting for a publish.
        editor = host(new LimitEditor({model(), model().throttler(), [this] { ++rulesOpened; }}));
        observer = throttler->addObserver([this](const std::vector<ActiveLimit>&) { show(); });
        show();
    }
    // The callback captures this fixture, while the throttler is reached through the base class,
    // whose members outlive the ones here. Left registered, a late publish would call show() on
    // fields that are already destroyed.
    ~LimitEditorTest() override { throttler->removeObserver(observer); }

    // Asks the throttler for the limit on each call instead of using the published list, so the
    // same function serves publishes and plain changes of process or metric.
    void show() { editor->setInput({process, sort, throttler->limitFor(process.pid)}); }
    // The selected chip gets a trailing "*", so one list comparison covers titles, order and
    // selection together.
    QStringList chips() const {
        QStringList titles;
        for (const auto* chip : editor->chips()) titles << chip->text() + (chip->selected() ? "*" : "");
        return titles;
    }
    // The root decides whose limit this is: 40 makes it the process's own, another pid makes it a
    // limit that can only cover the process. The name is "Editor" either way.
    ActiveLimit manual(ThrottleSpec spec, Pid root) const {
        ActiveLimit limit;
        limit.id = ActiveLimit::manualId(root);
        limit.name = "Editor";
        limit.spec = spec;
        limit.roots = {root};
        return limit;
    }

    ProcessUsage process;
    ProcessSort sort = ProcessSort::energy;
    LimitEditor* editor = nullptr;
    int observer = 0;
    int rulesOpened = 0;
};

TEST_F(LimitEditorTest, ChipsFollowTheMetricAndTheOwnLimit) {
    EXPECT_EQ(chips(), (QStringList{"Off*", "E-cores", "Power cap"}));
    EXPECT_EQ(editor->noteText().toStdString(),
              "No limit. A power cap leaves it fully responsive until it draws more than the cap.");
    sort = ProcessSort::cpu;
    show();
    EXPECT_EQ(chips(), (QStringList{"Off*", "E-cores", "CPU cap"}));
    EXPECT_FALSE(editor->showsLiftToggle());
    EXPECT_TRUE(editor->ruleRow().isEmpty());

    sort = ProcessSort::energy;
    // The energy metric normally offers a power cap and no CPU cap. A running CPU cap adds its own
    // chip at the end, so the limit in force can still be shown as selected.
    throttler->publish({manual({ThrottleKind::cap, 150}, 40)});
    EXPECT_EQ(chips(), (QStringList{"Off", "E-cores", "Power cap", "CPU cap*"}));
    EXPECT_EQ(editor->valueText().toStdString(), "150%");
    // The slider's value is a zero-based index into the list of caps, not a percentage, hence 5
    // for the sixth.
    EXPECT_EQ(editor->slider()->value(), 5) << "150 is the sixth cap";
    EXPECT_TRUE(editor->showsLiftToggle());
    EXPECT_EQ(editor->ruleRow(), (QStringList{"Do this every time", "On battery", "Always"}));
}

TEST_F(LimitEditorTest, SelectingAppliesSuggestedCapsAndOffReleases) {
    sort = ProcessSort::cpu;
    show();
    editor->select(ThrottleKind::cap);
    ASSERT_EQ(throttler->applied.size(), 1u);
    EXPECT_EQ(throttler->applied[0].pid, 40);
    EXPECT_EQ(throttler->applied[0].name, "Editor");
    // A spec carries both numbers whichever kind is chosen: 50 is the CPU percentage and 1000 the
    // power cap in milliwatts.
    EXPECT_EQ(throttler->applied[0].spec, (ThrottleSpec{ThrottleKind::cap, 50, 1000}));
    EXPECT_EQ(chips(), (QStringList{"Off", "E-cores", "CPU cap*"}));

    sort = ProcessSort::energy;
    show();
    editor->select(ThrottleKind::power);
    EXPECT_EQ(throttler->applied.back().spec, (ThrottleSpec{ThrottleKind::power, 50, 1000}))
        << "0.3 W: 1000 mW";
    EXPECT_EQ(editor->valueText().toStdString(), "1 W");

    // Clicks the chip itself, so the button's connection is covered as well as the call behind it.
    editor->chips().front()->click();
    EXPECT_EQ(throttler->released, (std::vector<Pid>{40}));
    EXPECT_EQ(chips(), (QStringList{"Off*", "E-cores", "Power cap"}));
}

TEST_F(LimitEditorTest, SliderAppliesOnlyANewStep) {
    throttler->publish({manual({ThrottleKind::cap, 60}, 40)});
    EXPECT_EQ(editor->slider()->value(), 2) << "60 sits on 50";
    // Puts the limit exactly on the third step, index 2, so that the next call has nothing new to
    // ask for.
    throttler->publish({manual({ThrottleKind::cap, 50}, 40)});
    // Positions may be fractional while dragging: 2.3 counts as step 2, which is already in force,
    // and 4.2 below counts as step 4.
    editor->chooseStep(2.3);
    EXPECT_TRUE(throttler->applied.empty()) << "back onto the current step";
    editor->chooseStep(4);
    ASSERT_EQ(throttler->applied.size(), 1u);
    EXPECT_EQ(throttler->applied[0].spec.cap, 100);
    editor->chooseStep(4.2);
    EXPECT_EQ(throttler->applied.size(), 1u) << "dragging across the same step does nothing";
    // The toggle has no request of its own. It applies the limit again with the flag set in the
    // spec.
    editor->setLiftInFront(true);
    EXPECT_TRUE(throttler->applied.back().spec.liftInFront);
}

TEST_F(LimitEditorTest, TheCapSlidersRingStandsOutFromItsBlueTrackAndThePanelInBothAppearances) {
    throttler->publish({manual({ThrottleKind::power, 50, 1000}, 40)});
    QSlider& slider = *editor->slider();
    // A power cap was published so that there is a slider to look at. If it were hidden, the test
    // would stop here instead of judging the ring on something that is not painted.
    ASSERT_TRUE(slider.isVisible());
    expectSliderRingStandsOut(window, slider);
}

TEST_F(LimitEditorTest, ARefusalIsToldUnderTheChipsUntilTheNextChange) {
    // A pid can be reused, so the start time goes along with it to tell one process from the next.
    // This value is looked for again in the request that is granted.
    process.started = 7'000;
    show();
    // ESRCH is the POSIX code for "no such process", and the editor turns it into the sentence
    // checked below.
    throttler->refusal = ThrottleError(ESRCH, "Editor");
    editor->select(ThrottleKind::efficiency);
    EXPECT_EQ(editor->refusalText().toStdString(), "Editor is no longer running.");
    EXPECT_EQ(model().errorMessage.get(), std::nullopt) << "told where it happened, not on the home screen";
    const Announcement* told = Announcement::of(window);
    ASSERT_NE(told, nullptr) << "a screen reader was not told";
    EXPECT_EQ(told->accessibleName().toStdString(), "Editor is no longer running.");
    EXPECT_EQ(chips(), (QStringList{"Off*", "E-cores", "Power cap"}));
    show();  // a publish of new figures keeps it
    EXPECT_EQ(editor->refusalText().toStdString(), "Editor is no longer running.");

    // The next change clears it: the limit that was asked for, now granted, for the process as sampled.
    throttler->refusal.reset();
    editor->select(ThrottleKind::power);
    EXPECT_TRUE(editor->refusalText().isEmpty());
    // One entry and not two: the refused request was never recorded as applied.
    ASSERT_EQ(throttler->applied.size(), 1u);
    EXPECT_EQ(throttler->applied[0].started, 7'000u);
    EXPECT_EQ(chips(), (QStringList{"Off", "E-cores", "Power cap*"}));
}

TEST_F(LimitEditorTest, WithoutTheBandTheEfficiencyChipIsOffWithItsReason) {
    throttler->band = false;
    show();
    // show() can make the chips anew, so this reference is used only until the next call. After it
    // the chip is fetched from the list again.
    const ModeChip& cores = *editor->chips()[1];
    ASSERT_EQ(cores.text().toStdString(), "E-cores");
    EXPECT_FALSE(cores.isEnabled());
    // The tooltip is held as rich text, so the expected sentence goes through the same conversion
    // before the two are compared.
    EXPECT_EQ(toolTipText(cores),
              Qt::convertFromPlainText(
                  QStringLiteral("Editor can't be moved to the efficiency cores: this session may not give a "
                                 "process its priority back afterwards.")));
    EXPECT_TRUE(editor->chips()[2]->isEnabled());
    throttler->band = true;
    show();
    EXPECT_TRUE(editor->chips()[1]->isEnabled());
    EXPECT_TRUE(toolTipText(*editor->chips()[1]).isEmpty());
}

TEST_F(LimitEditorTest, RuleMadePauseAndACoveringLimit) {
    auto pause = manual({ThrottleKind::pause}, 40);
    // The rule id and the flag replace what manual() filled in, which makes the editor treat the
    // limit as the rule's and not as one it may release.
    pause.id = "rule:x";
    pause.fromRule = true;
    sort = ProcessSort::cpu;
    throttler->publish({pause});
    // The pause chip is not among the usual three and is added because a pause is in force.
    EXPECT_EQ(chips(), (QStringList{"Off", "E-cores", "CPU cap", "Pause in back*"}));
    EXPECT_FALSE(editor->chips().front()->isEnabled());
    EXPECT_FALSE(editor->showsLiftToggle());
    EXPECT_EQ(editor->ruleRow(), (QStringList{"Set by a rule", "Edit rules"}));
    // Called directly, past the disabled Off chip, to show that the editor itself declines to
    // release a limit made by a rule.
    editor->chooseOff();
    EXPECT_TRUE(throttler->released.empty());

    throttler->publish({manual({ThrottleKind::cap, 75}, 7)});
    // show() looks a limit up by the process's own pid, so the one rooted at 7 is handed over
    // directly. Since 40 is not among its roots, Off stays selected and the note explains the
    // cover.
    editor->setInput({process, sort, throttler->limitFor(7)});
    EXPECT_EQ(chips(), (QStringList{"Off*", "E-cores", "CPU cap"}));
    EXPECT_EQ(
        editor->noteText().toStdString(),
        "Covered by the limit on Editor (Max 75% CPU). Choosing a limit here gives this process its own.");
    EXPECT_TRUE(editor->statusText().isEmpty());
    EXPECT_TRUE(editor->ruleRow().isEmpty());
}

TEST_F(LimitEditorTest, StatusDotAndRuleShortcut) {
    auto limit = manual({ThrottleKind::cap, 50}, 40);
    limit.cpuPercent = 50;
    limit.heldPercent = 30;
    throttler->publish({limit});
    EXPECT_EQ(editor->statusText().toStdString(), "Held at 50% \u00b7 wants more, slowed 30% of the time");
    // Blue means the cap is holding the process back some of the time. With heldPercent at 0 the
    // dot turns green.
    EXPECT_EQ(editor->statusColor(), Palette::blue());
    limit.heldPercent = 0;
    throttler->publish({limit});
    EXPECT_EQ(editor->statusColor(), Palette::green());

    // The lift toggle is offered for apps only, so it goes although the cap stays in force.
    process.isApp = false;
    show();
    EXPECT_FALSE(editor->showsLiftToggle());
    // "Always" saves a rule under the executable's name.
    for (auto* button : editor->findChildren<QAbstractButton*>()) {
        if (button->text() == "Always") button->click();
    }
    // The lower-case name is the last part of /usr/bin/editor, not the display name "Editor".
    EXPECT_EQ(model().statusMessage.get(), std::optional<std::string>("editor will always be limited."));
    ASSERT_EQ(model().settings.get().processRules.size(), 1u);
    EXPECT_EQ(model().settings.get().processRules[0].spec, limit.spec);
}

TEST_F(LimitEditorTest, TheChipChosenByKeyKeepsTheFocusWhenTheChipsAreMadeAgain) {
    // Qt reports a focus widget only for the active window, so without this the checks below would
    // get null.
    QApplication::setActiveWindow(&window);
    // A CPU cap on the energy metric makes a fourth chip; each choice here takes it away.
    const struct {
        const char* pressed;
        const char* focused;
        QStringList after;
    } cases[] = {
        {"Power cap", "Power cap", {"Off", "E-cores", "Power cap*"}},
        {"Off", "Off", {"Off*", "E-cores", "Power cap"}},
    };
    for (const auto& c : cases) {
        // Each round starts from the same four chips, whatever the round before left in force.
        throttler->publish({manual({ThrottleKind::cap, 150}, 40)});
        sync();
        ModeChip* chip = nullptr;
        for (ModeChip* shown : editor->chips()) {
            if (shown->text() == c.pressed) chip = shown;
        }
        ASSERT_NE(chip, nullptr) << c.pressed;
        chip->setFocus(Qt::TabFocusReason);
        // Space presses a focused Qt button, so the choice is made by key and the focus starts on
        // the chip that is about to be replaced.
        QTest::keyClick(chip, Qt::Key_Space);
        EXPECT_EQ(chips(), c.after) << c.pressed;
        auto* focus = qobject_cast<ModeChip*>(QApplication::focusWidget());
        ASSERT_NE(focus, nullptr) << c.pressed << ": the focus left the chips";
        EXPECT_EQ(focus->text().toStdString(), c.focused);
        // Comparing the text is not enough, because an old chip waiting for deletion can carry the
        // same title. The focused pointer has to be in the current list.
        EXPECT_TRUE(std::find(editor->chips().begin(), editor->chips().end(), focus) != editor->chips().end())
            << c.pressed << ": the focus stayed on a chip that is going";
    }
}

}  // namespace
}  // namespace halvex::test
