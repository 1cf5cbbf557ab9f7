/*
 * Hosts the onboarding view in a top-level window and decides what Escape means by asking that
 * view at the time of the key press. The two callbacks are moved on into the view, so the window
 * itself never calls them.
 */
#include "HalvexUI/Windows/SetupWindow.h"

#include <QScreen>
#include <QVBoxLayout>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Onboarding/OnboardingView.h"
#include "HalvexUI/Onboarding/SetupView.h"
#include "HalvexUI/Windows/CloseKeys.h"

namespace halvex {

SetupWindow::SetupWindow(AppModel& model, std::function<void()> onFinish, std::function<void()> onClose,
                         bool showingTour, bool reduceMotion, QWidget* parent)
    : QWidget(parent, Qt::Window),
      onboarding_(new OnboardingView(model, std::move(onFinish), std::move(onClose), showingTour,
                                     reduceMotion, artClock(model.services().clock), this)) {
    setWindowTitle(QStringLiteral("Welcome to Halvex"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(onboarding_);
    // Has to come before the move below: rect() is then 640 by 600 with its centre at (319, 299),
    // and taking that from the screen's centre gives the window's top-left corner.
    resize(width, height);
    // On the checklist Escape is "Finish Later", and nothing while "Done" stands there.
    addCloseKeys(*this, [this] {
        // Looked up at each press, so the answer fits what the view holds at that moment; with no
        // setup view, Escape closes the window like Ctrl+W.
        if (SetupView* setup = onboarding_->setup())
            setup->cancel();
        else
            close();
    });
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

bool SetupWindow::showingTour() const {
    return onboarding_->showingTour();
}

}  // namespace halvex
