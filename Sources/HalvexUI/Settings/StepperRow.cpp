/*
 * Steps one bound integer and shows the text the caller made for it. A press on the stepper
 * reaches stepBy, which reads the binding, clamps the result and writes it back, but leaves the
 * value text for the caller's next refresh. Both stepBy and refresh end in updateLimits, which
 * hands the stepper the current number and range.
 */
#include "HalvexUI/Settings/StepperRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/Stepper.h"

namespace halvex {

StepperRow::StepperRow(const QString& title, SettingBinding<int> binding, int lowest, int highest, int step,
                       int page, QWidget* parent)
    : QWidget(parent),
      title_(title),
      binding_(std::move(binding)),
      lowest_(lowest),
      highest_(std::max(lowest, highest)),
      step_(step) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(plainLabel(title, SystemFont::font(13)), 1, Qt::AlignVCenter);
    value_ = plainLabel(QString(), SystemFont::font(13));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    // The stepper counts pages in whole steps: a page of 10 with a step of 5 gives 2, and a page
    // smaller than the step still gives 1. The inner max avoids a division by zero.
    stepper_ = new Stepper([this](int steps) { stepBy(steps); }, std::max(page / std::max(step, 1), 1));
    stepper_->setAccessibleName(title);
    row->addWidget(stepper_, 0, Qt::AlignVCenter);
    updateLimits();
}

void StepperRow::refresh(const QString& valueText, int lowest, int highest) {
    value_->setText(valueText);
    stepper_->setValueText(valueText);
    // Without a title, the value beside the stepper is the label it is seen by.
    if (title_.isEmpty() && spokenName_.isEmpty()) updateAccessibleName(*stepper_, valueText);
    lowest_ = lowest;
    // stepBy relies on this order, since std::clamp is undefined when its low end is above its
    // high end.
    highest_ = std::max(lowest, highest);
    updateLimits();
}

void StepperRow::setSpokenName(const QString& name) {
    spokenName_ = name;
    updateAccessibleName(*stepper_, name.isEmpty() ? (title_.isEmpty() ? value_->text() : title_) : name);
}

void StepperRow::stepBy(int steps) {
    if (!binding_.get || !binding_.set) return;
    const int current = binding_.get();
    // In a range of 20 to 100 with a step of 5, one step up from 98 gives 103, which is held at
    // 100.
    const int next = std::clamp(current + steps * step_, lowest_, highest_);
    if (next != current) binding_.set(next);
    updateLimits();
}

void StepperRow::updateLimits() {
    const int current = binding_.get ? binding_.get() : lowest_;
    stepper_->setLimits(current<highest_, current> lowest_);
    stepper_->setNumber({double(current), double(lowest_), double(highest_), double(step_)});
}

}  // namespace halvex
