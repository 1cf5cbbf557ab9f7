#pragma once

#include <QWidget>

#include "Halvex/Processes/ActiveLimit.h"
#include "Halvex/Processes/RefusedRule.h"
#include "HalvexUI/Popover/TextLine.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace halvex {

class ProcessLimits;

/// One limit in force: its name with the process count, its live status, its
/// title ("· rule" for a rule's) and, for a limit set by hand, "Remove". A rule
/// that applies now but is refused here is listed the same way, its reason in
/// place of the status.
class ActiveLimitRow final : public QWidget {
    Q_OBJECT

public:
    ActiveLimitRow(ProcessLimits& throttler, const ActiveLimit& limit, QWidget* parent = nullptr);

    ActiveLimitRow(const RefusedRule& refused, QWidget* parent = nullptr);

    /// Shows the latest figures of the limit with the row's id.
    void refresh(const ActiveLimit& limit);
    /// Shows the latest check's refusal of the rule with the row's id.
    void refresh(const RefusedRule& refused);

    QLabel& name() const { return *name_; }
    QLabel& count() const { return *count_; }
    QLabel& status() const { return *status_; }
    QLabel& title() const { return *title_; }
    /// Null for a rule's limit, which its rule brings back.
    QPushButton* removeButton() const { return remove_; }

    /// "1 process", "3 processes".
    static QString countText(int processes);

private:
    QHBoxLayout* build();

    TextLine* name_;
    QLabel* count_;
    QLabel* status_;
    QLabel* title_;
    QPushButton* remove_ = nullptr;
};

}  // namespace halvex
