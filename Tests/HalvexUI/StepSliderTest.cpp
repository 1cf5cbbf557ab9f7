// A slider over uneven steps, as a screen reader reads it: the value in the unit shown,
// with the step that the next arrow key really makes.
#include <gtest/gtest.h>

#include <QAccessible>

#include "HalvexUI/Energy/StepSlider.h"

namespace halvex::test {
namespace {

TEST(StepSlider, AScreenReaderSeesTheValueShownAndTheStepTheKeyMakes) {
    StepSlider slider;
    slider.setSteps({0.1, 0.25, 0.5, 1, 1.5, 2, 3}, QStringLiteral("1.5 W"));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(read, nullptr);
    QAccessibleValueInterface* value = read->valueInterface();
    ASSERT_NE(value, nullptr);
    const struct {
        int index;
        double shown;
        double step;
    } cases[] = {{0, 0.1, 0.15}, {4, 1.5, 0.5}, {5, 2, 1}, {6, 3, 1}};
    for (const auto& c : cases) {
        slider.setValue(c.index);
        EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.shown) << c.index;
        EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), c.step) << c.index;
    }
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 3);
    // Screen readers here speak the bare number: the description says it as shown.
    EXPECT_EQ(read->text(QAccessible::Description).toStdString(), "1.5 W");
}

}  // namespace
}  // namespace halvex::test
