#include "HalvexUI/Settings/ActiveLimitRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Halvex/Model/ModelServices.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {

ActiveLimitRow::ActiveLimitRow(ProcessLimits& throttler, const ActiveLimit& limit, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    name_ = plainLabel(QString(), SystemFont::font(13));
    heading->addWidget(name_, 0, Qt::AlignVCenter);
    count_ = plainLabel(QString(), SystemFont::font(11), QPalette::PlaceholderText);
    heading->addWidget(count_, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    texts->addLayout(heading);
    status_ = plainLabel(QString(), SystemFont::font(11), QPalette::PlaceholderText);
    texts->addWidget(status_);
    row->addLayout(texts, 1);
    title_ = plainLabel(QString(), SystemFont::font(13), QPalette::PlaceholderText);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    if (!limit.fromRule) {
        remove_ = new PillButton(QStringLiteral("Remove"), PillButton::Role::bordered);
        const std::string id = limit.id;
        connect(remove_, &QPushButton::clicked, this, [&throttler, id] { throttler.release(id); });
        row->addWidget(remove_, 0, Qt::AlignVCenter);
    }
    refresh(limit);
}

void ActiveLimitRow::refresh(const ActiveLimit& limit) {
    const QString name = QString::fromStdString(limit.name);
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideMiddle, 260));
    count_->setText(countText(limit.processCount));
    status_->setText(QString::fromStdString(limit.statusText()));
    title_->setText(QString::fromStdString(limit.spec.title()) +
                    (limit.fromRule ? QStringLiteral(" · rule") : QString()));
}

QString ActiveLimitRow::countText(int processes) {
    return processes == 1 ? QStringLiteral("1 process") : QStringLiteral("%1 processes").arg(processes);
}

}  // namespace halvex
