/*
 * Shows the scheduled tasks as numbered rows, with a block for an empty list and a button that
 * adds a task. Every change of the settings leads to refresh(), which compares the stored task ids
 * with those on show: if they differ, rebuild() makes a whole new section, otherwise the existing
 * rows are only updated. rebuild() also decides where the keyboard focus goes and announces a
 * deleted task. Adding works through the model alone, and the new row appears when the settings
 * change.
 */
#include "HalvexUI/Settings/SchedulePane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <utility>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Settings/EditableRowParts.h"
#include "HalvexUI/Settings/Footnote.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Settings/ScheduleRow.h"
#include "HalvexUI/Settings/SectionSwap.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/ToggleSwitch.h"

namespace halvex {
namespace {

QWidget* emptyStateBlock() {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(6);
    column->addWidget(new SymbolView(QStringLiteral("calendar.badge.plus"), 26,
                                     block->palette().color(QPalette::PlaceholderText)),
                      0, Qt::AlignHCenter);
    column->addWidget(
        plainLabel(QStringLiteral("No scheduled tasks"), SystemFont::font(13, FontWeight::semibold)), 0,
        Qt::AlignHCenter);
    QLabel* example = plainLabel(
        QStringLiteral("For example: charge to 100% at 7:00 on travel days, or set 60% every evening."),
        SystemFont::font(11), QPalette::PlaceholderText);
    example->setWordWrap(true);
    example->setAlignment(Qt::AlignHCenter);
    column->addWidget(example);
    return block;
}

}  // namespace

SchedulePane::SchedulePane(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), column_(paneColumn(this)) {
    // Comes before the binding because refresh() relies on the empty block and the rows being
    // there.
    rebuild();
    ModelBinding::bind(this, {subscribeTo(model.settings)}, [this] { refresh(); });
}

void SchedulePane::rebuild() {
    const auto& tasks = model_.settings.get().scheduleTasks;
    // Taken before the ids are cleared; it is compared below to tell whether the list grew.
    const std::size_t shown = shownIds_.size();
    // A deletion shows only as its row going: a reader is told which task went, by the
    // number its controls were read with.
    std::optional<std::size_t> deleted;
    // Finds the first shown id that is no longer stored. With A, B and C on show and A and C
    // stored, it stops at index 1, and "Task 2 deleted" is announced.
    for (std::size_t i = 0; i < shownIds_.size() && !deleted; ++i) {
        const Uuid& id = shownIds_[i];
        if (std::none_of(tasks.begin(), tasks.end(), [&](const ScheduleTask& task) { return task.id == id; }))
            deleted = i;
    }
    shownIds_.clear();
    rows_.clear();
    auto* section = new FormSection;
    empty_ = section->add(emptyStateBlock());
    for (const ScheduleTask& task : tasks) {
        shownIds_.push_back(task.id);
        // Rows are numbered from 1. The size is read before the new row is appended, so the first
        // row gets 0 + 1.
        rows_.push_back(section->add(new ScheduleRow(model_, task, int(rows_.size()) + 1)));
    }
    auto* addRow = new QWidget;
    auto* line = new QHBoxLayout(addRow);
    line->setContentsMargins(0, 0, 0, 0);
    add_ = symbolPushButton(QStringLiteral("Add task"), QStringLiteral("plus"));
    connect(add_, &QPushButton::clicked, this, [this] {
        // Set before the model is called, because the settings change that follows may rebuild the
        // section at once, and that rebuild reads the flag.
        keysToNewTask_ = true;
        model_.addScheduleTask();
    });
    line->addWidget(add_);
    line->addStretch(1);
    section->add(addRow);
    section->setFooter(
        new Footnote(QStringLiteral("Tasks run while Halvex is open and fire once per matching day.")));
    // The first build has no section to replace and moves no focus.
    if (section_) {
        // A task added takes the keys, so that a reader hears it come and it is edited
        // next; one removed from the keyboard leaves them on "Add task".
        const bool added = std::exchange(keysToNewTask_, false) && !rows_.empty() && tasks.size() > shown;
        swapSection(*column_, *section_, *section,
                    added ? static_cast<QWidget*>(&rows_.back()->enabledSwitch()) : add_);
    } else {
        column_->addWidget(section);
    }
    section_ = section;
    // Told after the new section is in place, with the number the task had before the rows were
    // renumbered.
    if (deleted) Announcement::announce(*this, QStringLiteral("Task %1 deleted").arg(*deleted + 1));
}

void SchedulePane::refresh() {
    const auto& tasks = model_.settings.get().scheduleTasks;
    // Order and length count as well as the ids, so a reordered list is rebuilt. An edit within a
    // task leaves its id alone, and the control being used survives it.
    const bool same = std::equal(tasks.begin(), tasks.end(), shownIds_.begin(), shownIds_.end(),
                                 [](const ScheduleTask& task, const Uuid& id) { return task.id == id; });
    if (!same) rebuild();
    empty_->setVisible(tasks.empty());
    // Rows and tasks can share an index here: either the ids matched one for one, or the rows were
    // just rebuilt from this same list.
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->refresh(tasks[i]);
}

}  // namespace halvex
