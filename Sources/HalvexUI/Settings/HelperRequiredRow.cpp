#include "HalvexUI/Settings/HelperRequiredRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {
QString helperFixTitle(HelperState::Kind kind) {
    switch (kind) {
        case HelperState::Kind::notResponding:
            return QStringLiteral("Repair…");
        case HelperState::Kind::notInstalled:
            return QStringLiteral("Install Helper…");
        case HelperState::Kind::needsApproval:
            return QStringLiteral("Open System Settings…");
        case HelperState::Kind::outdated:
            return QStringLiteral("Update Helper…");
        case HelperState::Kind::starting:
        case HelperState::Kind::installing:
        case HelperState::Kind::connected:
            return QString();
    }
    return QString();
}

HelperRequiredRow::HelperRequiredRow(AppModel& model, const QString& text, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QStringLiteral("lock.fill"), 12, Palette::blue()), 0, Qt::AlignVCenter);
    text_ = plainLabel(text, SystemFont::font(12));
    text_->setWordWrap(true);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    button_ = new PillButton(QString(), PillButton::Role::prominent);
    connect(button_, &QPushButton::clicked, this, [this] { model_.performHelperAction(); });
    row->addWidget(button_, 0, Qt::AlignVCenter);
    spinner_ = new ProgressSpinner;
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    // The state is derived from these on every read.
    ModelBinding::bind(this,
                       {subscribeTo(model.helperAvailable), subscribeTo(model.helperProbe),
                        subscribeTo(model.installingHelper), subscribeTo(model.helperNeedsApproval),
                        subscribeTo(model.helperFilesInstalled), subscribeTo(model.helperStatus)},
                       [this] { refresh(); });
}

void HelperRequiredRow::refresh() {
    const HelperState::Kind kind = model_.helperState().kind();
    const QString title = helperFixTitle(kind);
    button_->setText(title);
    button_->setVisible(!title.isEmpty());
    spinner_->setVisible(kind == HelperState::Kind::starting || kind == HelperState::Kind::installing);
}

}  // namespace halvex
