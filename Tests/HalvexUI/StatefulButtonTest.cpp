// What a screen reader is told of a control drawn as a button that holds a state: its role
// must be one whose state it speaks. (That each change reaches it is heard over the bus, in
// the screen-reader tests: events are sent only while an assistive tool listens.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvex/MenuBar/MenuBarPreset.h"
#include "HalvexUI/Energy/ModeChip.h"
#include "HalvexUI/MenuBar/MenuBarStyleCell.h"
#include "HalvexUI/Settings/WeekdayButton.h"
#include "HalvexUI/Views/MetricButton.h"
#include "HalvexUI/Views/PresetBar.h"

namespace halvex::test {
namespace {

struct Chooser {
    const char* name;
    std::function<std::unique_ptr<QAbstractButton>()> make;
    std::function<void(QAbstractButton&, bool)> set;
    QAccessible::Role role;
};

template <class Button>
std::function<void(QAbstractButton&, bool)> setter(void (Button::*set)(bool)) {
    return [set](QAbstractButton& button, bool on) { (static_cast<Button&>(button).*set)(on); };
}

const std::vector<Chooser>& choosers() {
    static const std::vector<Chooser> all{
        {"a preset", [] { return std::make_unique<PresetButton>(70, nullptr); },
         setter(&PresetButton::setSelected), QAccessible::RadioButton},
        {"a menu-bar style cell",
         [] { return std::make_unique<MenuBarStyleCell>(MenuBarPreset::all().front()); },
         setter(&MenuBarStyleCell::setSelected), QAccessible::RadioButton},
        {"a metric of a toolbar", [] { return std::make_unique<MetricButton>(QStringLiteral("Energy")); },
         setter(&MetricButton::setChosen), QAccessible::RadioButton},
        {"a mode chip of the limit editor",
         [] { return std::make_unique<ModeChip>(QStringLiteral("Max CPU")); }, setter(&ModeChip::setSelected),
         QAccessible::RadioButton},
        // Days are chosen each on its own, several at once.
        {"a weekday", [] { return std::make_unique<WeekdayButton>(QStringLiteral("M")); },
         setter(&WeekdayButton::setSelected), QAccessible::CheckBox},
    };
    return all;
}

TEST(StatefulButton, AChoiceIsReadAsCheckedWhileChosen) {
    for (const Chooser& chooser : choosers()) {
        SCOPED_TRACE(chooser.name);
        const std::unique_ptr<QAbstractButton> button = chooser.make();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button.get());
        ASSERT_NE(read, nullptr);
        // A push button's selected state is never spoken.
        EXPECT_EQ(read->role(), chooser.role);
        EXPECT_TRUE(read->state().checkable);
        EXPECT_FALSE(read->state().checked);
        EXPECT_FALSE(read->state().selected);
        chooser.set(*button, true);
        EXPECT_TRUE(read->state().checked);
        chooser.set(*button, false);
        EXPECT_FALSE(read->state().checked);
    }
}

}  // namespace
}  // namespace halvex::test
