#include "HalvexUI/Settings/StepperRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"

namespace halvex {
namespace {

QToolButton* arrowButton(Qt::ArrowType arrow, const QString& name) {
    auto* button = new QToolButton;
    button->setArrowType(arrow);
    button->setAccessibleName(name);
    button->setAutoRaise(false);
    button->setFixedSize(20, 12);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

StepperRow::StepperRow(const QString& title, SettingBinding<int> binding, int lowest, int highest, int step,
                       QWidget* parent)
    : QWidget(parent),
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
    auto* stepper = new QWidget;
    auto* buttons = new QVBoxLayout(stepper);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    up_ = arrowButton(Qt::UpArrow, QStringLiteral("Increment"));
    down_ = arrowButton(Qt::DownArrow, QStringLiteral("Decrement"));
    buttons->addWidget(up_);
    buttons->addWidget(down_);
    row->addWidget(stepper, 0, Qt::AlignVCenter);
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    updateButtons();
}

void StepperRow::refresh(const QString& valueText, int lowest, int highest) {
    value_->setText(valueText);
    lowest_ = lowest;
    highest_ = std::max(lowest, highest);
    updateButtons();
}

void StepperRow::stepBy(int direction) {
    if (!binding_.get || !binding_.set) return;
    const int current = binding_.get();
    const int next = std::clamp(current + direction * step_, lowest_, highest_);
    if (next != current) binding_.set(next);
    updateButtons();
}

void StepperRow::updateButtons() {
    const int current = binding_.get ? binding_.get() : lowest_;
    up_->setEnabled(current < highest_);
    down_->setEnabled(current > lowest_);
}

}  // namespace halvex
