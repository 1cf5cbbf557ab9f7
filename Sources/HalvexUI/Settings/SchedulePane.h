#pragma once

#include <QWidget>
#include <vector>

#include "Platform/Uuid.h"

class QPushButton;
class QVBoxLayout;

namespace halvex {

class AppModel;
class FormSection;
class ScheduleRow;

/// The weekly schedule: one row per stored task, in stored order, the empty state
/// while there is none, and "Add task". Every edit is stored at once.
class SchedulePane final : public QWidget {
    Q_OBJECT

public:
    explicit SchedulePane(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    const std::vector<ScheduleRow*>& rows() const { return rows_; }
    QWidget& emptyState() const { return *empty_; }
    QPushButton& addButton() const { return *add_; }

private:
    /// A new section for the stored tasks, when they are no longer the ones the rows show.
    void rebuild();

    AppModel& model_;
    QVBoxLayout* column_;
    FormSection* section_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* add_ = nullptr;
    /// "Add task" was pressed: the task it adds takes the keys once it shows.
    bool keysToNewTask_ = false;
    std::vector<ScheduleRow*> rows_;
    std::vector<Uuid> shownIds_;
};

}  // namespace halvex
