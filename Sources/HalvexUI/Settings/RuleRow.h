#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "Halvex/Energy/RuleChoices.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace halvex {

class AppModel;
class TextLine;
class ToggleSwitch;

/// One saved process rule, edited in place: its switch, name and removal above,
/// the limit and when it applies below. Each edit starts from the rule stored
/// under the row's id and is applied at once.
class RuleRow final : public QWidget {
    Q_OBJECT

public:
    RuleRow(AppModel& model, const ProcessRule& rule, QWidget* parent = nullptr);

    /// Shows `rule`, the stored rule with the row's id, and why the last rule check
    /// refused it (empty while it is not refused); writes nothing. A picker is filled
    /// again only when its entries change, so that an open one stays as it is.
    void refresh(const ProcessRule& rule, const std::string& refusal = {});
    const Uuid& ruleId() const { return id_; }

    ToggleSwitch& enabledSwitch() const { return *enabled_; }
    QLabel& name() const { return *name_; }
    QToolButton& removeButton() const { return *remove_; }
    QComboBox& limitPicker() const { return *limit_; }
    QComboBox& whenPicker() const { return *when_; }
    /// The refusal under the pickers; empty while none is shown.
    QString refusalText() const;

private:
    void edit(const std::function<void(ProcessRule&)>& change);

    AppModel& model_;
    Uuid id_;
    ToggleSwitch* enabled_;
    QLabel* name_;
    QToolButton* remove_;
    QComboBox* limit_;
    QComboBox* when_;
    TextLine* refusal_;
    std::vector<RuleChoices::LimitEntry> limits_;
    std::vector<RuleChoices::WhenEntry> whens_;
};

}  // namespace halvex
