/*
 * Lays out an error message, a standing hint and two copy buttons, and hands the clicks to the
 * model. The message text is kept in its label alone, which setMessage writes and message reads
 * back. The command button's state comes from the model through refresh, run once at the end of
 * construction; nothing here subscribes to the model, so a later change shows only after another
 * refresh call.
 */
#include "HalvexUI/Onboarding/ErrorBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Onboarding/TourRow.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

/// The warning sign in orange, 12 points high, top-aligned with the message.
class WarningSign final : public QWidget {
public:
    explicit WarningSign(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(14, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, "exclamationmark.triangle.fill", 12, FontWeight::regular, QRectF(rect()),
                   Palette::orange());
    }
};

}  // namespace

ErrorBox::ErrorBox(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    // Created without a parent: addLayout below hands the row to the column, which then owns it.
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new WarningSign(this), 0, Qt::AlignTop);
    message_ = wrappingLabel(QString(), SystemFont::font(12), false, Qt::AlignLeft | Qt::AlignTop);
    top->addWidget(message_, 1);
    column->addLayout(top);
    column->addWidget(wrappingLabel(QString::fromUtf8(stuckText), SystemFont::font(11), true,
                                    Qt::AlignLeft | Qt::AlignTop));
    auto* buttons = new QHBoxLayout;
    copyDiagnostics_ = new PillButton(QStringLiteral("Copy Diagnostics"), PillButton::Role::bordered, this);
    copyCommand_ = new PillButton(QStringLiteral("Copy Terminal Command"), PillButton::Role::bordered, this);
    for (QAbstractButton* button : {copyDiagnostics_, copyCommand_}) buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Qt drops both connections when the panel is destroyed, but the lambdas reach the model
    // through a reference, so the model has to outlive the panel.
    connect(copyDiagnostics_, &QAbstractButton::clicked, this, [this] { model_.copyDiagnostics(); });
    connect(copyCommand_, &QAbstractButton::clicked, this, [this] { model_.copyManualInstallCommand(); });
    refresh();
}

void ErrorBox::setMessage(const QString& message) {
    if (message_->text() != message) message_->setText(message);
}

QString ErrorBox::message() const {
    return message_->text();
}

void ErrorBox::refresh() {
    const auto& offer = model_.installOffer.get();
    // Needs both an offer and a command inside it; the order of the test keeps the command from
    // being read through an empty offer.
    copyCommand_->setEnabled(offer && offer->manualCommand);
}

QAbstractButton& ErrorBox::copyDiagnosticsButton() const {
    return *copyDiagnostics_;
}

QAbstractButton& ErrorBox::copyCommandButton() const {
    return *copyCommand_;
}

void ErrorBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), 8, scaledAlpha(Palette::orange(), 0.10));
}

}  // namespace halvex
