/*
 * Shows one stored process rule and turns each change of its controls into an update of that rule
 * in the model. The row keeps the rule's id and not the rule: edit() looks up the stored rule,
 * changes a copy and hands it back, so two edits in a row cannot undo each other with old values.
 * refresh() goes the other way and copies a rule into the widgets. The entries of the two pickers
 * are kept in limits_ and whens_, which translate a chosen position into rule values and must
 * match what the pickers hold.
 */
#include "HalvexUI/Settings/RuleRow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Settings/EditableRowParts.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/NamedComboBox.h"
#include "HalvexUI/Views/ToggleSwitch.h"

namespace halvex {
namespace {

// The new line joins the column before it gets its widgets, so they find their parent through the
// column's own widget.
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
    top->addWidget(enabled_, 0, Qt::AlignVCenter);
    // Cut in the middle only when the row is short of room for the whole name.
    auto* name = new TextLine(SystemFont::font(13));
    name->setElideMode(Qt::ElideMiddle);
    // An ignored width keeps a long name from widening the row; with the stretch below, the name
    // takes whatever room is left and is cut to it.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    name_ = name;
    top->addWidget(name_, 1, Qt::AlignVCenter);
    remove_ = trashButton();
    connect(remove_, &QToolButton::clicked, this, [this] { model_.removeRule(id_); });
    top->addWidget(remove_, 0, Qt::AlignVCenter);

    QHBoxLayout* bottom = line(column);
    limit_ = new NamedComboBox;
    limit_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(limit_, &QComboBox::activated, this, [this](int index) {
        const int entry = limit_->itemData(index).toInt();
        // The item data is an index into limits_. A number outside the list, or an entry without a
        // spec, which stands for a separator, changes nothing.
        if (entry < 0 || entry >= static_cast<int>(limits_.size()) || !limits_[entry].spec) return;
        // A copy, because the edit can lead to a refresh that replaces limits_ while the change
        // still refers to the spec.
        const ThrottleSpec spec = *limits_[entry].spec;
        edit([&spec](ProcessRule& r) { r.spec = spec; });
    });
    bottom->addWidget(limit_, 0, Qt::AlignVCenter);
    when_ = new NamedComboBox;
    when_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(when_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(whens_.size())) return;
        // Copied for the same reason as the spec above: whens_ may be replaced before the edit has
        // ended.
        const RuleChoices::WhenEntry chosen = whens_[index];
        // One entry of this picker sets two fields at once, one in the rule and one inside its
        // spec, so both are written in a single update.
        edit([&chosen](ProcessRule& r) {
            r.onlyOnBattery = chosen.battery;
            r.spec.liftInFront = chosen.background;
        });
    });
    bottom->addWidget(when_, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    refusal_ = new TextLine(SystemFont::font(11), TextLine::Tone::primary, 0, this);
    refusal_->setColor(Palette::red());
    refusal_->hide();
    column->addWidget(refusal_);
    refresh(rule);
}

void RuleRow::refresh(const ProcessRule& rule, const std::string& refusal) {
    setDimmed(*this, !rule.enabled);
    enabled_->setOn(rule.enabled);
    static_cast<TextLine*>(name_)->setPlain(QString::fromStdString(rule.name));
    // The rule's controls are read by what they set and by the rule: "Enabled, compiler",
    // "Limit, compiler"; the name alone would not say what the switch turns.
    const QString name = QString::fromStdString(rule.name);
    updateAccessibleName(*enabled_, QStringLiteral("Enabled, ") + name);
    updateAccessibleName(*remove_, QStringLiteral("Delete, ") + name);
    updateAccessibleName(*limit_, QStringLiteral("Limit, ") + name);
    updateAccessibleName(*when_, QStringLiteral("When, ") + name);
    refusal_->setPlain(QString::fromStdString(refusal));
    refusal_->setVisible(!refusal.empty());

    // The lists depend on the rule (its own cap or power joins the steps). They are
    // refilled only when they change: refilling closes nothing, but an open list would
    // lose its highlighted entry and start its keyboard navigation again.
    auto limits = RuleChoices::limits(rule, ThrottleSpec::capSteps(), ThrottleSpec::powerSteps());
    // Comparing both ends also catches a change of length. In a new row limits_ is empty, so the
    // first refresh fills the picker.
    const bool sameLimits =
        std::equal(limits.begin(), limits.end(), limits_.begin(), limits_.end(),
                   [](const RuleChoices::LimitEntry& a, const RuleChoices::LimitEntry& b) {
                       return a.title == b.title && a.spec == b.spec;
                   });
    if (!sameLimits) {
        limits_ = std::move(limits);
        const QSignalBlocker blocker(limit_);
        limit_->clear();
        for (std::size_t i = 0; i < limits_.size(); ++i) {
            if (!limits_[i].spec) {
                // A separator takes up a position in the picker but gets no index as data. For an
                // entry, a separator and another entry, the data are 0, none and 2.
                limit_->insertSeparator(limit_->count());
                continue;
            }
            limit_->addItem(QString::fromStdString(limits_[i].title), static_cast<int>(i));
        }
    }
    for (int index = 0; index < limit_->count(); ++index) {
        const QVariant entry = limit_->itemData(index);
        // Skips separators; without this their missing data would read as 0 and stand for the
        // first entry.
        if (!entry.isValid()) continue;
        const auto& spec = limits_[std::size_t(entry.toInt())].spec;
        // Selects by value, and only when the entry is not current yet, so a refresh that changes
        // nothing leaves the picker untouched. Where no entry equals the rule's spec, the
        // selection stays as it was.
        if (spec && *spec == rule.spec && limit_->currentIndex() != index) {
            const QSignalBlocker blocker(limit_);
            limit_->setCurrentIndex(index);
        }
    }

    // This list has no separators, so a position in the picker is also the index in whens_ and no
    // item data is needed.
    auto whens = RuleChoices::when(rule);
    const bool sameWhens =
        std::equal(whens.begin(), whens.end(), whens_.begin(), whens_.end(),
                   [](const RuleChoices::WhenEntry& a, const RuleChoices::WhenEntry& b) {
                       return a.title == b.title && a.battery == b.battery && a.background == b.background;
                   });
    if (!sameWhens) {
        whens_ = std::move(whens);
        const QSignalBlocker blocker(when_);
        when_->clear();
        for (const auto& entry : whens_) when_->addItem(QString::fromStdString(entry.title));
    }
    for (std::size_t index = 0; index < whens_.size(); ++index) {
        // Both fields must agree, since together they name the entry.
        if (whens_[index].battery == rule.onlyOnBattery &&
            whens_[index].background == rule.spec.liftInFront && when_->currentIndex() != int(index)) {
            const QSignalBlocker blocker(when_);
            when_->setCurrentIndex(int(index));
        }
    }
}

QString RuleRow::refusalText() const {
    // isHidden() tells whether the label itself was hidden, so the text is also found while the
    // row or its window is not on screen.
    return refusal_->isHidden() ? QString() : refusal_->text();
}

// The one way from the controls to the model. The change is applied to a fresh copy of the stored
// rule, so fields it does not touch keep their stored values.
void RuleRow::edit(const std::function<void(ProcessRule&)>& change) {
    const auto& rules = model_.settings.get().processRules;
    const auto found =
        std::find_if(rules.begin(), rules.end(), [this](const auto& r) { return r.id == id_; });
    // The rule may have been removed while the row was still there; the edit is then dropped.
    if (found == rules.end()) return;
    ProcessRule rule = *found;
    change(rule);
    model_.updateRule(rule);
}

}  // namespace halvex
