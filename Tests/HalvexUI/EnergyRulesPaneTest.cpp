/*
 * Checks the energy rules pane over a scripted throttler: adding and editing rules, the list of
 * limits in force, and how refused rules are told. An edit runs from a widget through the pane
 * into the saved settings and on to the throttler, whose calls are recorded. A new rule reaches it
 * at the next rule check, a changed one at once. In the other direction a test publishes limits or
 * refusals and calls sync() before it reads the rows. Rows come and go with the rules and limits,
 * so they are mostly looked up through the pane at the time of use.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Settings/ActiveLimitRow.h"
#include "HalvexUI/Settings/EnergyRulesPane.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/RuleRow.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

class EnergyRulesPaneTest : public SettingsPaneFixture {
protected:
    EnergyRulesPane* pane = open<EnergyRulesPane>();

    // setText() emits textChanged but not textEdited, so the Add button can follow this only by
    // way of the former.
    void type(const QString& name) {
        pane->nameField().setText(name);
        sync();
    }
    void addRule(const QString& name) {
        type(name);
        click(pane->addButton());
    }
    // Looked up anew on each call, so it stays right after rows are rebuilt. With no rules at()
    // throws, which fails the test and does not read past the end.
    RuleRow& row() const { return *pane->rules().at(0); }
    // Returns a copy of the saved rule, so a value kept from before an edit does not change with
    // it.
    ProcessRule stored() { return saved().processRules.at(0); }
    // Picks an entry as a user would. setCurrentIndex() does not emit activated, the signal for a
    // choice made by hand, so it is sent here. The assertion leaves this helper alone, not the
    // calling test, when the entry is missing.
    void choose(QComboBox& picker, const QString& text) {
        const int index = picker.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker.setCurrentIndex(index);
        Q_EMIT picker.activated(index);
        sync();
    }
    static QStringList entries(const QComboBox& picker) {
        QStringList out;
        for (int i = 0; i < picker.count(); ++i) out << picker.itemText(i);
        return out;
    }
    // Builds a limit at a 50% CPU cap; the fields not set here keep their defaults.
    static ActiveLimit limit(std::string id, std::string name, bool fromRule, int processes) {
        ActiveLimit l;
        l.id = std::move(id);
        l.name = std::move(name);
        l.fromRule = fromRule;
        l.spec = ThrottleSpec{ThrottleKind::cap, 50, 1000, false};
        l.processCount = processes;
        return l;
    }
};

TEST_F(EnergyRulesPaneTest, ANewRuleIsStoredAtOnceAndAppliedByTheNextRuleCheck) {
    EXPECT_TRUE(pane->noRules().isVisibleTo(&window));
    EXPECT_EQ(pane->nameField().placeholderText().toStdString(),
              "Add a process, for example Google Chrome Helper");
    EXPECT_FALSE(pane->addButton().isEnabled());
    type(QStringLiteral(" \t "));
    EXPECT_FALSE(pane->addButton().isEnabled());
    // The signal is sent directly because Return in the field does not go through the disabled
    // button, so the pane has to turn blank names away here as well.
    Q_EMIT pane->nameField().returnPressed();
    sync();
    EXPECT_TRUE(saved().processRules.empty()) << "a blank name submitted from the field adds nothing";

    // Taken before the rule is added, so that a later rule check can be told from earlier ones.
    const std::size_t checks = throttler->enforced.size();
    // The spaces around the name are trimmed before it is stored.
    addRule(QStringLiteral(" Safari "));
    ASSERT_EQ(saved().processRules.size(), 1u);
    const ProcessRule rule = stored();
    EXPECT_EQ(rule.name, "Safari");
    // The spec keeps figures for kinds that are not chosen: 50 is the CPU cap in percent and 1000
    // the power limit in milliwatts. They are ready when the user switches the kind.
    EXPECT_EQ(rule.spec, (ThrottleSpec{ThrottleKind::efficiency, 50, 1000, false}));
    EXPECT_TRUE(rule.onlyOnBattery);
    EXPECT_TRUE(rule.enabled);
    EXPECT_TRUE(pane->nameField().text().isEmpty());
    EXPECT_FALSE(pane->addButton().isEnabled());
    EXPECT_FALSE(pane->noRules().isVisibleTo(&window));
    ASSERT_EQ(pane->rules().size(), 1u);
    EXPECT_EQ(row().name().text().toStdString(), "Safari");
    EXPECT_EQ(throttler->enforced.size(), checks) << "not applied at once";
    // Five ticks are enough to bring round the rule check, which hands the whole list of rules to
    // the throttler.
    for (int i = 0; i < 5; ++i) tickOnce();
    ASSERT_GT(throttler->enforced.size(), checks) << "the rule check within 10 s";
    EXPECT_EQ(throttler->enforced.back().rules, std::vector<ProcessRule>{rule});

    // Return in the field adds too; the same name again is a second rule.
    type(QStringLiteral("Safari"));
    Q_EMIT pane->nameField().returnPressed();
    sync();
    EXPECT_EQ(saved().processRules.size(), 2u);
}

TEST_F(EnergyRulesPaneTest, TheRuleAddedTakesTheKeysStraightNeverALimitsRemove) {
    // Puts a manual limit with its own Remove button on the pane, as a place where the focus could
    // wrongly land.
    throttler->publish({limit("pid:42", "Editor", false, 1)});
    sync();
    window.show();
    window.activateWindow();
    // Focus is only given to widgets of an active window, so without this the checks below would
    // mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* field = &pane->nameField();
    const struct {
        const char* name;
        /// Adds from the keyboard: Space on Add, or Return in the field.
        bool bySpace;
    } adds[] = {{"Safari", true}, {"Mail", false}};
    for (const auto& add : adds) {
        SCOPED_TRACE(add.name);
        type(QString::fromUtf8(add.name));
        QWidget* from = add.bySpace ? static_cast<QWidget*>(&pane->addButton()) : field;
        from->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(from->hasFocus());
        // Straight to the new rule: keys that pass through anything on the way come back to a
        // screen reader as to where it already was, and it says nothing.
        std::vector<QWidget*> focused;
        // Records each widget that takes the focus anywhere in the application, null included, so
        // that a brief stop on the way is caught and not just the final place.
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged,
                             [&focused](QWidget*, QWidget* now) { focused.push_back(now); });
        // A real key event, since calling the button's click would leave out the keyboard handling
        // under test.
        QTest::keyClick(from, add.bySpace ? Qt::Key_Space : Qt::Key_Return);
        sync();
        // The handler writes to a vector local to this round, so it must be gone before the round
        // ends.
        QObject::disconnect(watch);
        ASSERT_EQ(pane->rules().back()->name().text().toStdString(), add.name);
        QWidget* added = &pane->rules().back()->enabledSwitch();
        // Exactly one stop is allowed. Emptying the field disables Add, and Qt moves the focus on
        // from a widget that is disabled while holding it, so the keys must go to the new switch
        // first.
        EXPECT_EQ(focused, std::vector<QWidget*>{added}) << "the keys went by " << focused.size() << " stops";
        // Emptied once the keys have left it, the field is the same one, ready for the next.
        EXPECT_EQ(&pane->nameField(), field);
        EXPECT_TRUE(field->text().isEmpty());
    }
    // A key press that landed on the limit's Remove button would have released pid:42.
    EXPECT_TRUE(throttler->releasedIds.empty()) << "a limit was removed";
}

TEST_F(EnergyRulesPaneTest, TheLimitAndWhenPickersKeepWhatTheyDoNotChange) {
    addRule(QStringLiteral("Editor"));
    EXPECT_EQ(row().limitPicker().currentText().toStdString(), "Efficiency cores");
    EXPECT_EQ(row().whenPicker().currentText().toStdString(), "On battery");
    // Writes the kind and the figure together: the cap goes from 50 to 25 while the 1000
    // milliwatts stay.
    choose(row().limitPicker(), QStringLiteral("Max 25% CPU"));
    EXPECT_EQ(stored().spec, (ThrottleSpec{ThrottleKind::cap, 25, 1000, false}));
    EXPECT_EQ(throttler->enforced.back().rules.at(0).spec.kind, ThrottleKind::cap) << "applied at once";
    // Changes the kind alone, so the 25 is still there when a cap is chosen again.
    choose(row().limitPicker(), QStringLiteral("Efficiency cores"));
    EXPECT_EQ(stored().spec.cap, 25) << "kept for a cap chosen again";
    choose(row().limitPicker(), QStringLiteral("Max 25% CPU"));
    EXPECT_EQ(row().limitPicker().currentText().toStdString(), "Max 25% CPU");

    // One entry sets two fields: the rule no longer needs the battery, and it lifts while the
    // process is in front.
    choose(row().whenPicker(), QStringLiteral("Always, in background"));
    EXPECT_FALSE(stored().onlyOnBattery);
    EXPECT_TRUE(stored().spec.liftInFront);
    // A pause already applies in the background, so the separate background entry goes. The flag
    // stays set, and the picker reads it as plain "Always".
    choose(row().limitPicker(), QStringLiteral("Pause in background"));
    EXPECT_EQ(entries(row().whenPicker()).join(QLatin1Char('|')).toStdString(), "On battery|Always");
    EXPECT_EQ(row().whenPicker().currentText().toStdString(), "Always");
    EXPECT_TRUE(stored().spec.liftInFront);
    // Changes the battery condition alone; the lift flag is left as it was.
    choose(row().whenPicker(), QStringLiteral("On battery"));
    EXPECT_TRUE(stored().onlyOnBattery);
    EXPECT_TRUE(stored().spec.liftInFront) << "a pause carries its flag along";
}

TEST_F(EnergyRulesPaneTest, ARulesOwnCapIsOfferedAndADisabledRuleStaysEditable) {
    // Written straight into the settings because 750 mW is not among the standard entries. The
    // picker has to add it, in descending order between 1 W and 500 mW.
    changeSettings([](AppSettings& s) {
        ProcessRule rule;
        rule.name = "Builder";
        rule.spec = ThrottleSpec{ThrottleKind::power, 50, 750, false};
        s.processRules = {rule};
    });
    sync();
    const QStringList list = entries(row().limitPicker());
    const int own = static_cast<int>(list.indexOf(QStringLiteral("Max 750 mW power")));
    // The entry before this one is read next, so the index must be above 0 and not merely found.
    ASSERT_GT(own, 0);
    EXPECT_EQ(list.at(own - 1).toStdString(), "Max 1 W power");
    EXPECT_EQ(list.at(own + 1).toStdString(), "Max 500 mW power");
    EXPECT_EQ(row().limitPicker().currentIndex(), own);

    click(row().enabledSwitch());
    EXPECT_FALSE(stored().enabled);
    // The row is dimmed by an effect and not disabled, since disabling it would also disable the
    // pickers inside. The cast gives null when there is no effect or one of another kind.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(row().graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.6);
    EXPECT_TRUE(row().limitPicker().isEnabled());
    click(row().removeButton());
    EXPECT_TRUE(saved().processRules.empty());
    EXPECT_TRUE(pane->rules().empty());
    EXPECT_TRUE(pane->noRules().isVisibleTo(&window));
}

TEST_F(EnergyRulesPaneTest, LimitedNowListsEveryLimitAndOnlyManualOnesHaveRemove) {
    EXPECT_TRUE(pane->nothingLimited().isVisibleTo(&window));
    // The button does not exist while nothing is limited, so callers must expect a null pointer.
    EXPECT_EQ(pane->removeAllButton(), nullptr);
    // One process and three, to cover both the singular and the plural count.
    throttler->publish({limit("pid:42", "Editor", false, 1), limit("rule:ABC", "Builder", true, 3)});
    sync();
    ASSERT_EQ(pane->limits().size(), 2u);
    EXPECT_FALSE(pane->nothingLimited().isVisibleTo(&window));
    const ActiveLimitRow& manual = *pane->limits()[0];
    const ActiveLimitRow& fromRule = *pane->limits()[1];
    EXPECT_EQ(manual.count().text().toStdString(), "1 process");
    EXPECT_EQ(fromRule.count().text().toStdString(), "3 processes");
    EXPECT_EQ(manual.title().text().toStdString(), "Max 50% CPU");
    EXPECT_EQ(fromRule.title().text().toStdString(), "Max 50% CPU · rule");
    // A limit that comes from a rule is ended through its rule, so its row has no button and the
    // accessor returns null.
    EXPECT_EQ(fromRule.removeButton(), nullptr);
    ASSERT_NE(manual.removeButton(), nullptr);
    EXPECT_EQ(manual.status().text().toStdString(), limit("pid:42", "Editor", false, 1).statusText());

    // Releases that one limit by its id. The row goes with it, so the list is read again from the
    // pane afterwards.
    click(*manual.removeButton());
    EXPECT_EQ(throttler->releasedIds, std::vector<std::string>{"pid:42"});
    ASSERT_EQ(pane->limits().size(), 1u);
    // Still offered with just a rule's limit left, although that row has no Remove of its own.
    ASSERT_NE(pane->removeAllButton(), nullptr);
    EXPECT_EQ(toolTipText(*pane->removeAllButton()),
              Qt::convertFromPlainText(QStringLiteral("Rules apply again the next time they are checked")));
    // Clears everything by committing one empty list, not by releasing the limits one after
    // another.
    click(*pane->removeAllButton());
    ASSERT_FALSE(throttler->committed.empty());
    EXPECT_TRUE(throttler->committed.back().empty());
    EXPECT_TRUE(pane->nothingLimited().isVisibleTo(&window));
}

TEST_F(EnergyRulesPaneTest, ARefusedRuleIsToldOnItsRowAndAmongTheLimits) {
    addRule("builder");
    const Uuid id = stored().id;
    // The refusal carries the stored rule's id, which ties it to that rule's row, and counts 2
    // processes.
    throttler->refused = {{id, "builder", ThrottleSpec{ThrottleKind::efficiency, 50, 1000, false}, 2,
                           "builder can't be moved to the efficiency cores: this session may not give a "
                           "process its priority back afterwards."}};
    // Published with no limits, so the one row listed below can only come from the refusal.
    throttler->publish({});
    sync();
    EXPECT_EQ(row().refusalText().toStdString(), throttler->refused[0].reason);
    ASSERT_EQ(pane->limits().size(), 1u);
    const ActiveLimitRow& refused = *pane->limits()[0];
    EXPECT_EQ(refused.name().text().toStdString(), "builder");
    EXPECT_EQ(refused.count().text().toStdString(), "2 processes");
    EXPECT_EQ(refused.status().text().toStdString(), throttler->refused[0].reason);
    EXPECT_EQ(refused.title().text().toStdString(), "Efficiency cores · rule");
    EXPECT_EQ(refused.removeButton(), nullptr) << "nothing is applied, so nothing can be removed";
    EXPECT_EQ(pane->removeAllButton(), nullptr);
    EXPECT_FALSE(pane->nothingLimited().isVisibleTo(&window)) << "the refused rule is listed right under it";

    // A refused rule that covers no process now is told on its row only.
    throttler->refused[0].processCount = 0;
    throttler->publish({});
    sync();
    EXPECT_FALSE(row().refusalText().isEmpty());
    EXPECT_TRUE(pane->limits().empty());
    EXPECT_TRUE(pane->nothingLimited().isVisibleTo(&window));
    // Once the refusal is gone the next publish must also clear the text on the row, not leave the
    // old reason standing.
    throttler->refused.clear();
    throttler->publish({});
    sync();
    EXPECT_TRUE(row().refusalText().isEmpty());
}

TEST_F(EnergyRulesPaneTest, WithoutTheBandANewRuleIsACap) {
    // Set before the rule is added, because the kind is settled at that moment. Without the
    // efficiency band the new rule falls back to a cap at the same 50%.
    throttler->band = false;
    addRule("builder");
    EXPECT_EQ(stored().spec, (ThrottleSpec{ThrottleKind::cap, 50, 1000, false}));
}

// The throttler republishes its limits about once a second while any is in force.
TEST_F(EnergyRulesPaneTest, AnOpenPickerKeepsItsHighlightedRowOverPublishes) {
    addRule("Safari");
    QComboBox& picker = row().limitPicker();
    picker.showPopup();
    // Differs from the current entry, "Efficiency cores", so a picker that was refilled or reset
    // would lose this highlight and be noticed.
    const QModelIndex highlighted = picker.model()->index(picker.findText("Max 100% CPU"), 0);
    ASSERT_TRUE(highlighted.isValid());
    picker.view()->setCurrentIndex(highlighted);
    for (int second = 1; second <= 5; ++second) {
        ActiveLimit live = limit(ActiveLimit::ruleId(stored().id), "Safari", true, 1);
        // The load changes from 10 to 50 over the rounds, so each publish really brings something
        // new to show.
        live.cpuPercent = 10 * second;
        throttler->publish({live});
        sync();
    }
    EXPECT_TRUE(picker.view()->isVisible());
    EXPECT_EQ(picker.view()->currentIndex(), highlighted);
    // Highlighting is not choosing: the rule's own entry stays current until one is picked.
    EXPECT_EQ(picker.currentText().toStdString(), "Efficiency cores");
    picker.hidePopup();
}

TEST_F(EnergyRulesPaneTest, NamesAreCutOnlyWhenShortOfRoom) {
    // Wider than 260 points, a fixed width to cut names at, and narrower than the pane.
    const std::string name = "Helper process of a rather long application name";
    addRule(QString::fromStdString(name));
    throttler->publish({limit("pid:42", name, false, 1)});
    sync();
    ASSERT_EQ(pane->limits().size(), 1u);
    // name() returns a more general type, and elided() belongs to TextLine. The reference is used
    // again after the window is resized, so the row must survive that.
    const auto& shown = static_cast<const TextLine&>(pane->limits()[0]->name());
    // Makes sure the name is really wider than 260 points; a shorter one would pass even with a
    // fixed cut there.
    ASSERT_GT(shown.fontMetrics().horizontalAdvance(shown.text()), 260);
    EXPECT_FALSE(shown.elided());
    EXPECT_FALSE(static_cast<const TextLine&>(row().name()).elided());

    // The window is now narrower than the name, which needs more than 260 points, so both the
    // limit's row and the rule's row have to cut it.
    window.setFixedWidth(240);
    sync();
    EXPECT_TRUE(shown.elided());
    EXPECT_TRUE(static_cast<const TextLine&>(row().name()).elided());
}

}  // namespace
}  // namespace halvex::test
