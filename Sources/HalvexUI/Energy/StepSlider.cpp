/*
 * Lets a slider move by index while accessibility clients see the uneven values behind the
 * indexes. setSteps stores the values and sets the index range; the accessible interface answers
 * from shownValue, stepHere and the stored text, and writes back through moveToValue. The index is
 * clamped wherever it is read, because the range can reach past the values.
 */
#include "HalvexUI/Energy/StepSlider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <cmath>
#include <utility>

#include "HalvexUI/Views/AccessibleFactory.h"
#include "HalvexUI/Views/AccessibleTexts.h"

namespace halvex {
namespace {

class StepSliderInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StepSliderInterface(StepSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is a second base at its own address, so the pointer needs this cast
        // before it becomes void.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The Linux bus carries no value text: the description says the value in the unit shown.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return slider().shownText();
        if (t == QAccessible::Description) {
            const QString own = QAccessibleWidget::text(t);
            return own.isEmpty() ? slider().shownText() : slider().shownText() + QStringLiteral(", ") + own;
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider().shownValue(); }
    QVariant minimumValue() const override { return ends().first; }
    QVariant maximumValue() const override { return ends().second; }
    QVariant minimumStepSize() const override { return slider().stepHere(); }
    void setCurrentValue(const QVariant& value) override { slider().moveToValue(value.toDouble()); }

private:
    StepSlider& slider() const { return *static_cast<StepSlider*>(widget()); }
    // The first and last values serve as minimum and maximum, so the steps must be in rising
    // order.
    std::pair<double, double> ends() const {
        const auto& values = slider().stepValues();
        if (values.empty()) return {0, 0};
        return {values.front(), values.back()};
    }
};

QAccessibleInterface* stepSliderFactory(const QString&, QObject* object) {
    auto* slider = qobject_cast<StepSlider*>(object);
    // Null for any other object lets Qt go on to the next factory.
    return slider ? new StepSliderInterface(slider) : nullptr;
}

}  // namespace

StepSlider::StepSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    installAccessibleFactoryOnce(stepSliderFactory);
    setSingleStep(1);
    setPageStep(1);
    setTracking(true);
}

void StepSlider::setSteps(std::vector<double> values, const QString& shownText) {
    values_ = std::move(values);
    // exchange stores the new text and yields the old one, so a listener that reads back during
    // the announcement gets the new text.
    if (shownText != std::exchange(shownText_, shownText)) announceDescriptionChange(*this);
    // Four values give 0 to 3; none or one still gives 0 to 1.
    setRange(0, std::max(int(values_.size()) - 1, 1));
}

double StepSlider::shownValue() const {
    if (values_.empty()) return 0;
    return values_[std::min(std::size_t(std::max(value(), 0)), values_.size() - 1)];
}

double StepSlider::stepHere() const {
    if (values_.size() < 2) return 0;
    const std::size_t here = std::min(std::size_t(std::max(value(), 0)), values_.size() - 1);
    // With values 5, 10 and 30, the step is 5 at the first, 20 at the second and, looking back, 20
    // at the last.
    const std::size_t next = here + 1 < values_.size() ? here + 1 : here - 1;
    return std::abs(values_[next] - values_[here]);
}

void StepSlider::moveToValue(double value) {
    if (values_.empty()) return;
    std::size_t best = 0;
    for (std::size_t index = 1; index < values_.size(); ++index) {
        // The strict comparison keeps the earlier step on a tie: 15 between 10 and 20 goes to 10.
        if (std::abs(values_[index] - value) < std::abs(values_[best] - value)) best = index;
    }
    setValue(int(best));
}

}  // namespace halvex
