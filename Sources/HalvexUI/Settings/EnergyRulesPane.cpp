#include "HalvexUI/Settings/EnergyRulesPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstddef>

#include "Halvex/Energy/RuleChoices.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/LimitsSubscription.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Settings/ActiveLimitRow.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Settings/RuleRow.h"
#include "HalvexUI/Settings/SectionSwap.h"
#include "HalvexUI/Settings/SettingBinding.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex {
namespace {

constexpr char kRulesFooter[] =
    "Rules match the executable name and are checked every 10 seconds. A limit covers the process and "
    "everything it starts, so a rule for an app includes its helpers, and they share one budget. A CPU cap "
    "leaves the app alone while it stays under the cap (100% is one core) and only slows it, in slices of a "
    "few milliseconds, while it tries to use more. Efficiency cores moves it to the lowest priority band, "
    "which is fine for background work but sluggish for an app you are using. A power cap works the same "
    "way but counts watts of CPU energy instead of CPU time. Pause in background freezes an app whenever it "
    "is not in front; macOS has no way to cap an app's memory, and this is the closest thing. “In "
    "background” lifts the limit while the app is the one in front.";

bool blank(const QString& name) {
    return RuleChoices::trimmedName(name.toStdString()).empty();
}

}  // namespace

EnergyRulesPane::EnergyRulesPane(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), column_(paneColumn(this)) {
    makeAddRow();
    rebuildRules();
    rebuildLimits();
    ModelBinding::bind(this, {subscribeTo(model.settings), subscribeToLimits(model.throttler())},
                       [this] { refresh(); });
}

void EnergyRulesPane::replace(FormSection*& old, FormSection* section, int position, QWidget* focus) {
    if (old) {
        swapSection(*column_, *old, *section, focus);
    } else {
        column_->insertWidget(position, section);
    }
    old = section;
}

void EnergyRulesPane::makeAddRow() {
    addRow_ = new QWidget(this);
    auto* line = new QHBoxLayout(addRow_);
    line->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit;
    name_->setAccessibleName(QStringLiteral("Process name"));
    name_->setPlaceholderText(QStringLiteral("Add a process, for example Google Chrome Helper"));
    // A new field has told of no caret yet, and would tell of it on its first focus, before
    // the focus itself: a screen reader then takes the field for where it already is and
    // says nothing. Placed now, the caret is told of while nobody listens to the field.
    name_->setCursorPosition(0);
    add_ = new PillButton(QStringLiteral("Add"), PillButton::Role::bordered);
    add_->setEnabled(false);
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        newName_ = text;
        add_->setEnabled(!blank(text));
    });
    connect(name_, &QLineEdit::returnPressed, this, [this] { add(); });
    connect(add_, &QPushButton::clicked, this, [this] { add(); });
    line->addWidget(name_, 1, Qt::AlignVCenter);
    line->addWidget(add_, 0, Qt::AlignVCenter);
}

void EnergyRulesPane::showRules() {
    const auto& rules = model_.settings.get().processRules;
    const bool onlyAdded = rulesSection_ && rules.size() > shownRules_.size() &&
                           std::equal(shownRules_.begin(), shownRules_.end(), rules.begin(),
                                      [](const Uuid& id, const ProcessRule& rule) { return rule.id == id; });
    if (!onlyAdded) {
        rebuildRules();
        return;
    }
    // Rules added at the end go in above the field that adds them, which stays where it is
    // with the keys in it: moved, it would lose them for a moment, and a screen reader,
    // hearing them come back to where it last was, would say nothing.
    for (std::size_t index = shownRules_.size(); index < rules.size(); ++index) {
        shownRules_.push_back(rules[index].id);
        ruleRows_.push_back(rulesSection_->insertAbove(new RuleRow(model_, rules[index]), addRow_));
    }
}

void EnergyRulesPane::rebuildRules() {
    // Moving the row to the new section takes the focus from it: it is given back below.
    const QWidget* focused = QApplication::focusWidget();
    const bool keysInAddRow = focused && addRow_->isAncestorOf(focused);
    shownRules_.clear();
    ruleRows_.clear();
    auto* section = new FormSection(QStringLiteral("Rules"));
    noRules_ = section->add(new Footnote(QStringLiteral(
        "No rules yet. Add one here, or open Energy use in the menu bar, expand a process and choose Limit → "
        "Always.")));
    for (const ProcessRule& rule : model_.settings.get().processRules) {
        shownRules_.push_back(rule.id);
        ruleRows_.push_back(section->add(new RuleRow(model_, rule)));
    }
    section->add(addRow_);
    section->setFooter(new Footnote(QString::fromUtf8(kRulesFooter)));
    // A rule added or removed from the keyboard leaves the keys in the field that adds one,
    // not on the next button in the window (which may remove something).
    replace(rulesSection_, section, 0, name_);
    if (keysInAddRow) {
        section->show();
        name_->setFocus(Qt::OtherFocusReason);
    }
}

void EnergyRulesPane::rebuildLimits() {
    const std::vector<ActiveLimit> limits = model_.throttler().limits();
    shownLimits_ = limitIds();
    limitRows_.clear();
    removeAll_ = nullptr;
    auto* section = new FormSection(QStringLiteral("Limited now"));
    nothingLimited_ = section->add(new Footnote(QStringLiteral("Nothing is limited right now.")));
    for (const ActiveLimit& limit : limits) {
        limitRows_.push_back(section->add(new ActiveLimitRow(model_.throttler(), limit)));
    }
    for (const RefusedRule& refused : refusedWithProcesses()) {
        limitRows_.push_back(section->add(new ActiveLimitRow(refused)));
    }
    if (!limits.empty()) {
        removeAll_ = destructiveButton(QStringLiteral("Remove all limits"));
        setToolTipText(*removeAll_, Qt::convertFromPlainText(
                                        QStringLiteral("Rules apply again the next time they are checked")));
        connect(removeAll_, &QPushButton::clicked, this, [this] { model_.throttler().commit({}); });
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(removeAll_);
        line->addStretch(1);
        section->add(row);
    }
    // A limit lifted from the keyboard leaves the keys there too, never on a neighbour's Remove.
    replace(limitsSection_, section, 1, name_);
}

void EnergyRulesPane::refresh() {
    const auto& rules = model_.settings.get().processRules;
    if (!std::equal(rules.begin(), rules.end(), shownRules_.begin(), shownRules_.end(),
                    [](const ProcessRule& rule, const Uuid& id) { return rule.id == id; }))
        showRules();
    noRules_->setVisible(rules.empty());
    const std::vector<RefusedRule> refused = model_.throttler().refusedRules();
    for (std::size_t i = 0; i < ruleRows_.size(); ++i) {
        const auto refusal = std::find_if(refused.begin(), refused.end(),
                                          [&](const RefusedRule& r) { return r.rule == rules[i].id; });
        ruleRows_[i]->refresh(rules[i], refusal != refused.end() ? refusal->reason : std::string());
    }

    if (limitIds() != shownLimits_) rebuildLimits();
    const std::vector<ActiveLimit> limits = model_.throttler().limits();
    const auto shownRefusals = refusedWithProcesses();
    // A refused rule listed here is something the user is told about: the section is not empty.
    nothingLimited_->setVisible(limits.empty() && shownRefusals.empty());
    for (std::size_t i = 0; i < limits.size(); ++i) limitRows_[i]->refresh(limits[i]);
    for (std::size_t i = 0; i < shownRefusals.size(); ++i)
        limitRows_[limits.size() + i]->refresh(shownRefusals[i]);
}

std::vector<RefusedRule> EnergyRulesPane::refusedWithProcesses() const {
    // Among the limits in force go the refused rules that would cover running processes.
    std::vector<RefusedRule> list = model_.throttler().refusedRules();
    std::erase_if(list, [](const RefusedRule& refused) { return refused.processCount == 0; });
    return list;
}

std::vector<std::string> EnergyRulesPane::limitIds() const {
    std::vector<std::string> ids;
    for (const ActiveLimit& limit : model_.throttler().limits()) ids.push_back(limit.id);
    for (const RefusedRule& refused : refusedWithProcesses()) ids.push_back("refused:" + refused.rule.text());
    return ids;
}

void EnergyRulesPane::add() {
    std::optional<ProcessRule> rule =
        RuleChoices::newRule(newName_.toStdString(), model_.throttler().bandAvailable());
    if (!rule) return;
    const QWidget* focused = QApplication::focusWidget();
    const bool keysInAddRow = focused && addRow_->isAncestorOf(focused);
    // Stored and saved only: the model's next rule check applies it.
    storeSettings(model_, [&rule](AppSettings& s) { s.processRules.push_back(std::move(*rule)); });
    newName_.clear();
    // The new rule shows at once and takes the keys that added it, straight, so that a
    // reader hears it come and its limit and time are what the keys meet next. Emptied
    // only then, the field is not heard losing its text, and greying out Add hands the keys
    // on to no neighbour (a limit's Remove).
    refresh();
    if (keysInAddRow && !ruleRows_.empty()) ruleRows_.back()->enabledSwitch().setFocus(Qt::OtherFocusReason);
    name_->clear();
}

}  // namespace halvex
