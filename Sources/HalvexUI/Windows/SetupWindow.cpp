#include "HalvexUI/Windows/SetupWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "Halvex/Model/AppModel.h"

namespace halvex {

SetupWindow::SetupWindow(AppModel& model, std::function<void()> onFinish, std::function<void()> onClose,
                         bool showingTour, QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_(model),
      onFinish_(std::move(onFinish)),
      onClose_(std::move(onClose)),
      showingTour_(showingTour) {
    setWindowTitle(QStringLiteral("Welcome to Halvex"));
    setFixedSize(width, height);
    auto* column = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setTextFormat(Qt::PlainText);
    heading_->setAlignment(Qt::AlignCenter);
    QFont font = heading_->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading_->setFont(font);
    button_ = new QPushButton(this);
    column->addStretch();
    column->addWidget(heading_);
    column->addStretch();
    column->addWidget(button_, 0, Qt::AlignRight);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (showingTour_) {
            finishTour();
        } else {
            finishChecklist();
        }
    });
    showPage();
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void SetupWindow::showPage() {
    heading_->setText(showingTour_ ? QStringLiteral("Welcome to Halvex") : QStringLiteral("Set up Halvex"));
    button_->setText(showingTour_ ? QStringLiteral("Continue") : QStringLiteral("Done"));
}

void SetupWindow::finishTour() {
    if (auto* defaults = model_.services().defaults) {
        try {
            defaults->setBool("HXHasSeenTour", true);
        } catch (const std::exception&) {
            // The tour shows again next time; nothing else depends on it.
        }
    }
    if (model_.settings.get().hasCompletedOnboarding) {
        if (onFinish_) onFinish_();
        return;
    }
    showingTour_ = false;
    showPage();
}

void SetupWindow::finishChecklist() {
    if (onFinish_) onFinish_();
}

}  // namespace halvex
