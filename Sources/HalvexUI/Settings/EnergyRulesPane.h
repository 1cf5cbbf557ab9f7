#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "Halvex/Processes/RefusedRule.h"
#include "Platform/Uuid.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace halvex {

class ActiveLimitRow;
class AppModel;
class Footnote;
class FormSection;
class RuleRow;

/// The saved process rules, edited in place, with the field that adds one, and
/// every limit in force now with the means to lift it. A new rule is stored at
/// once and applied by the model's next rule check; an edit is applied at once.
class EnergyRulesPane final : public QWidget {
    Q_OBJECT

public:
    explicit EnergyRulesPane(AppModel& model, QWidget* parent = nullptr);

    void refresh();
    /// Adds a rule named after the typed name; nothing for a blank name.
    void add();

    const std::vector<RuleRow*>& rules() const { return ruleRows_; }
    Footnote& noRules() const { return *noRules_; }
    QLineEdit& nameField() const { return *name_; }
    QPushButton& addButton() const { return *add_; }
    const std::vector<ActiveLimitRow*>& limits() const { return limitRows_; }
    Footnote& nothingLimited() const { return *nothingLimited_; }
    /// Null while nothing is limited.
    QPushButton* removeAllButton() const { return removeAll_; }

private:
    /// The field and button that add a rule, made once: screen readers keep what they learnt
    /// of an object, so a field made anew on each change of the list would be met unnamed.
    void makeAddRow();
    /// Shows the stored rules: those added at the end in place, any other change by
    /// rebuilding the section.
    void showRules();
    void rebuildRules();
    void rebuildLimits();
    /// The refused rules listed among the limits: those that would cover processes now.
    std::vector<RefusedRule> refusedWithProcesses() const;
    /// What "Limited now" lists, by id: the limits, then the refused rules.
    std::vector<std::string> limitIds() const;
    /// Puts `section` where `old` was (or at `position` when there was none) and lets `old`
    /// go; the focus, when `old` held it, goes to `focus`.
    void replace(FormSection*& old, FormSection* section, int position, QWidget* focus);

    AppModel& model_;
    QVBoxLayout* column_;
    QString newName_;
    FormSection* rulesSection_ = nullptr;
    Footnote* noRules_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* add_ = nullptr;
    QWidget* addRow_ = nullptr;
    std::vector<RuleRow*> ruleRows_;
    std::vector<Uuid> shownRules_;
    FormSection* limitsSection_ = nullptr;
    Footnote* nothingLimited_ = nullptr;
    QPushButton* removeAll_ = nullptr;
    std::vector<ActiveLimitRow*> limitRows_;
    std::vector<std::string> shownLimits_;
};

}  // namespace halvex
