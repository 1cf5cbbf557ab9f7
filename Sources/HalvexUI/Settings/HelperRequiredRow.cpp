/*
 * Shows a line of text with the one button that suits the helper's present state, or the model's
 * reason for refusing an install, or a spinner while the helper is busy. The constructor builds
 * the widgets once and binds refresh() to the model values the state comes from, so later changes
 * only alter text and visibility. A click goes straight to the model, and its outcome comes back
 * through the same binding. Each time the row is shown it also asks the model to check the install
 * offer again.
 */
#include "HalvexUI/Settings/HelperRequiredRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Popover/ProgressSpinner.h"
#include "HalvexUI/Views/PillButton.h"

namespace halvex {
// The empty title is a signal as well as a text: refresh() hides the button when it gets one, so a
// state that only waits, or is already connected, must return it.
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
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new kind is left out.
    return QString();
}

HelperRequiredRow::HelperRequiredRow(AppModel& model, const QString& text, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QStringLiteral("lock.fill"), 12, Palette::blue()), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    text_ = plainLabel(text, SystemFont::font(12));
    text_->setWordWrap(true);
    texts->addWidget(text_);
    refusal_ = plainLabel(QString(), SystemFont::font(11), QPalette::PlaceholderText);
    refusal_->setWordWrap(true);
    texts->addWidget(refusal_);
    row->addLayout(texts, 1);
    button_ = new PillButton(QString(), PillButton::Role::prominent);
    connect(button_, &QPushButton::clicked, this, [this] { model_.performHelperAction(); });
    row->addWidget(button_, 0, Qt::AlignVCenter);
    spinner_ = new ProgressSpinner;
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    // The state is derived from these on every read.
    ModelBinding::bind(this,
                       {subscribeTo(model.helperAvailable), subscribeTo(model.helperProbe),
                        subscribeTo(model.installingHelper), subscribeTo(model.helperNeedsApproval),
                        subscribeTo(model.helperFilesInstalled), subscribeTo(model.helperStatus),
                        subscribeTo(model.installOffer)},
                       [this] { refresh(); });
}

void HelperRequiredRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The folders may have changed since the offer was last checked.
    model_.refreshInstallOffer();
}

void HelperRequiredRow::refresh() {
    const HelperState state = model_.helperState();
    const HelperState::Kind kind = state.kind();
    const QString title = helperFixTitle(kind);
    // Where the model refuses the install, the row says why in place of the button; until
    // its first folder check has ended, an install is shown but not offered.
    const auto& offer = model_.installOffer.get();
    // A refusal counts only when the action would install: with a refused offer the button gives
    // way to the reason, while "Open System Settings…" stays usable under that same offer. With no
    // offer yet there is no refusal either, so the button is visible but disabled.
    const auto refusal = state.actionInstalls() && offer ? offer->refusal : std::nullopt;
    button_->setText(title);
    button_->setVisible(!title.isEmpty() && !refusal);
    button_->setEnabled(!state.actionInstalls() || offer.has_value());
    if (refusal) refusal_->setText(QString::fromStdString(*refusal));
    refusal_->setVisible(refusal.has_value());
    spinner_->setVisible(kind == HelperState::Kind::starting || kind == HelperState::Kind::installing);
}

}  // namespace halvex
