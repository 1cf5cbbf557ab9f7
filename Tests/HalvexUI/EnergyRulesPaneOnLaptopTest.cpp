// The energy rules pane on the real model and the simulated laptop, with the real
// throttler and its duty-cycle engine, over a real busy child process.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "Halvex/Model/ThrottlerProcessLimits.h"
#include "Halvex/Processes/CapLimitEngine.h"
#include "Halvex/Processes/ProcessThrottler.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Settings/EnergyRulesPane.h"
#include "HalvexUI/Settings/RuleRow.h"
#include "LaptopProcesses.h"
#include "Platform/BootSession.h"
#include "Support/ScriptedWorkspace.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

bool holds(const ProcessThrottler& throttler, const std::string& id) {
    for (const ActiveLimit& limit : throttler.limits())
        if (limit.id == id) return true;
    return false;
}

TEST(EnergyRulesPaneOnLaptop, ARuleAddedInThePaneIsHeldAfterTheNextCheckAndItsCapSlowsABusyChild) {
    BusyChild busy("hx-rules-");
    const std::string& name = busy.name;
    SpawnedProcess& child = busy.child;

    AppModelOnLaptop rig([](AppSettings&) {});
    ASSERT_TRUE(rig.waitUntilServing());
    // Over the child alone: the rule is matched against no other process of the shared machine.
    auto throttler = busy.throttler(rig, busy.table);
    rig.adjustServices = [&](AppModel::Services& services) {
        services.throttler = std::make_shared<ThrottlerProcessLimits>(throttler);
    };
    // A new rule applies on battery.
    rig.laptop.machine().unplug();
    AppModel& model = rig.start();
    ASSERT_TRUE(rig.runUntil([&] { return !model.snapshot.get().isPluggedIn; }, 10));

    QWidget window;
    window.setPalette(paletteFor(Appearance::light));
    window.setFixedWidth(640);
    auto* pane = new EnergyRulesPane(model);
    (new QVBoxLayout(&window))->addWidget(pane);
    window.show();
    processPostedEvents();

    pane->nameField().setText(QString::fromStdString(" " + name + " "));
    pane->addButton().click();
    processPostedEvents();
    ASSERT_EQ(model.settings.get().processRules.size(), 1u);
    const ProcessRule rule = model.settings.get().processRules[0];
    EXPECT_EQ(rule.name, name);
    const std::string id = ActiveLimit::ruleId(rule.id);
    EXPECT_FALSE(holds(*throttler, id)) << "a new rule waits for the rule check";
    ASSERT_TRUE(rig.runUntil([&] { return holds(*throttler, id); }, 12)) << "no rule check within 10 s";

    // A change in the row is applied at once: the 25 % cap.
    pump(rig, 0.2);
    ASSERT_EQ(pane->rules().size(), 1u);
    QComboBox& picker = pane->rules()[0]->limitPicker();
    const int index = picker.findText(QStringLiteral("Max 25% CPU"));
    ASSERT_GE(index, 0);
    picker.setCurrentIndex(index);
    Q_EMIT picker.activated(index);
    pump(rig, 0.2);
    ASSERT_TRUE(holds(*throttler, id));
    EXPECT_EQ(throttler->limits().front().spec, (ThrottleSpec{ThrottleKind::cap, 25, 1000, false}));
    pumpUntilHeld(rig, *throttler, 10);  // the first bucket of credit is spent
    // Held to the cap where the machine leaves room for it; an unlimited child over the same
    // window tells.
    const ShareBeside capped = shareBesideUnlimited(rig, child.pid(), 10.0);
    expectHeldToCap(capped, 0.25, 0.04);

    pane->rules()[0]->removeButton().click();
    pump(rig, 0.5);
    EXPECT_TRUE(throttler->limits().empty());
    const ShareBeside released = shareBesideUnlimited(rig, child.pid(), 3.0);
    expectReleasedFromCap(released, 0.25);
    std::printf(
        "busy child: %.3f under the rule's 25%% cap over 10 s (%.3f free), %.3f after removal (%.3f free)\n",
        capped.share, capped.room, released.share, released.room);
}

}  // namespace
}  // namespace halvex::test

#endif
