#include "HalvexUI/Settings/RuleRow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Settings/EditableRowParts.h"
#include "HalvexUI/Views/ToggleSwitch.h"

namespace halvex {
namespace {

QHBoxLayout* line(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    column->addLayout(row);
    return row;
}

}  // namespace

RuleRow::RuleRow(AppModel& model, const ProcessRule& rule, QWidget* parent)
    : QWidget(parent), model_(model), id_(rule.id) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    QHBoxLayout* top = line(column);
    enabled_ = new ToggleSwitch(ToggleSwitch::Size::small,
                                [this](bool on) { edit([on](ProcessRule& r) { r.enabled = on; }); });
    enabled_->setAccessibleName(QStringLiteral("Enabled"));
    top->addWidget(enabled_, 0, Qt::AlignVCenter);
    name_ = plainLabel(QString(), SystemFont::font(13));
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name_, 1, Qt::AlignVCenter);
    remove_ = trashButton();
    connect(remove_, &QToolButton::clicked, this, [this] { model_.removeRule(id_); });
    top->addWidget(remove_, 0, Qt::AlignVCenter);

    QHBoxLayout* bottom = line(column);
    limit_ = new QComboBox;
    limit_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(limit_, &QComboBox::activated, this, [this](int index) {
        const int entry = limit_->itemData(index).toInt();
        if (entry < 0 || entry >= static_cast<int>(limits_.size()) || !limits_[entry].spec) return;
        const ThrottleSpec spec = *limits_[entry].spec;
        edit([&spec](ProcessRule& r) { r.spec = spec; });
    });
    bottom->addWidget(limit_, 0, Qt::AlignVCenter);
    when_ = new QComboBox;
    when_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(when_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(whens_.size())) return;
        const RuleChoices::WhenEntry chosen = whens_[index];
        edit([&chosen](ProcessRule& r) {
            r.onlyOnBattery = chosen.battery;
            r.spec.liftInFront = chosen.background;
        });
    });
    bottom->addWidget(when_, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    refresh(rule);
}

void RuleRow::refresh(const ProcessRule& rule) {
    setDimmed(*this, !rule.enabled);
    enabled_->setOn(rule.enabled);
    const QString name = QString::fromStdString(rule.name);
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(name_->width(), 240)));
    name_->setToolTip(Qt::convertFromPlainText(name));

    // The lists depend on the rule (its own cap or power joins the steps), so they are made anew.
    limits_ = RuleChoices::limits(rule, ThrottleSpec::capSteps(), ThrottleSpec::powerSteps());
    {
        const QSignalBlocker blocker(limit_);
        limit_->clear();
        for (std::size_t i = 0; i < limits_.size(); ++i) {
            if (!limits_[i].spec) {
                limit_->insertSeparator(limit_->count());
                continue;
            }
            limit_->addItem(QString::fromStdString(limits_[i].title), static_cast<int>(i));
            if (*limits_[i].spec == rule.spec) limit_->setCurrentIndex(limit_->count() - 1);
        }
    }
    whens_ = RuleChoices::when(rule);
    {
        const QSignalBlocker blocker(when_);
        when_->clear();
        for (const auto& entry : whens_) {
            when_->addItem(QString::fromStdString(entry.title));
            if (entry.battery == rule.onlyOnBattery && entry.background == rule.spec.liftInFront)
                when_->setCurrentIndex(when_->count() - 1);
        }
    }
}

void RuleRow::edit(const std::function<void(ProcessRule&)>& change) {
    const auto& rules = model_.settings.get().processRules;
    const auto found =
        std::find_if(rules.begin(), rules.end(), [this](const auto& r) { return r.id == id_; });
    if (found == rules.end()) return;
    ProcessRule rule = *found;
    change(rule);
    model_.updateRule(rule);
}

}  // namespace halvex
