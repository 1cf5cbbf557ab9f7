/*
 * Builds one row of a limits list and fills it from either a limit in force or a refused rule.
 * Both constructors lay out the same labels through build() and then call the refresh() overload
 * that matches their data, so the first display and later updates share one path. The refusal
 * overload also changes the wrapping and colour of the status label, which the other overload does
 * not set back, so a row should keep being refreshed with the kind of data it was built from.
 */
#include "HalvexUI/Settings/ActiveLimitRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Halvex/Model/ModelServices.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/AccessibleTexts.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/TintedLabel.h"

namespace halvex {

ActiveLimitRow::ActiveLimitRow(ProcessLimits& throttler, const ActiveLimit& limit, QWidget* parent)
    : QWidget(parent) {
    QHBoxLayout* row = build();
    // A rule's limit gets no button: remove_ stays null, and refresh() tests for that.
    if (!limit.fromRule) {
        remove_ = new PillButton(QStringLiteral("Remove"), PillButton::Role::bordered);
        // The id is copied because the click comes long after `limit` may be gone. The throttler
        // is held by reference and must outlive the row.
        const std::string id = limit.id;
        connect(remove_, &QPushButton::clicked, this, [&throttler, id] { throttler.release(id); });
        row->addWidget(remove_, 0, Qt::AlignVCenter);
    }
    // Comes after the button is made, since refresh() also gives the button its accessible name.
    refresh(limit);
}

ActiveLimitRow::ActiveLimitRow(const RefusedRule& refused, QWidget* parent) : QWidget(parent) {
    build();
    refresh(refused);
}

// Returns the outer layout so that a constructor can append the button to the right of the title.
QHBoxLayout* ActiveLimitRow::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    // Cut in the middle only when the row is short of room for the whole name.
    name_ = new TextLine(SystemFont::font(13));
    name_->setElideMode(Qt::ElideMiddle);
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    heading->addWidget(name_, 0, Qt::AlignVCenter);
    count_ = plainLabel(QString(), SystemFont::font(11), QPalette::PlaceholderText);
    heading->addWidget(count_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the count stays next to the name.
    heading->addStretch(1);
    texts->addLayout(heading);
    status_ = plainLabel(QString(), SystemFont::font(11), QPalette::PlaceholderText);
    texts->addWidget(status_);
    row->addLayout(texts, 1);
    title_ = plainLabel(QString(), SystemFont::font(13), QPalette::PlaceholderText);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    return row;
}

void ActiveLimitRow::refresh(const ActiveLimit& limit) {
    name_->setPlain(QString::fromStdString(limit.name));
    // Each row has its Remove: it says whose limit it lifts.
    if (remove_)
        updateAccessibleName(*remove_, QStringLiteral("Remove, ") + QString::fromStdString(limit.name));
    count_->setText(countText(limit.processCount));
    status_->setText(QString::fromStdString(limit.statusText()));
    title_->setText(QString::fromStdString(limit.spec.title()) +
                    (limit.fromRule ? QStringLiteral(" · rule") : QString()));
}

void ActiveLimitRow::refresh(const RefusedRule& refused) {
    name_->setPlain(QString::fromStdString(refused.name));
    count_->setText(countText(refused.processCount));
    // The rule holds nothing back: the reason takes the place of the live status.
    status_->setText(QString::fromStdString(refused.reason));
    // A reason may be longer than the row is wide, so it wraps where a live status stays on one
    // line.
    status_->setWordWrap(true);
    setTextTint(*status_, Palette::red());
    status_->setForegroundRole(QPalette::WindowText);
    title_->setText(QString::fromStdString(refused.spec.title()) + QStringLiteral(" · rule"));
}

// Only exactly one process is singular; zero gives "0 processes".
QString ActiveLimitRow::countText(int processes) {
    return processes == 1 ? QStringLiteral("1 process") : QStringLiteral("%1 processes").arg(processes);
}

}  // namespace halvex
