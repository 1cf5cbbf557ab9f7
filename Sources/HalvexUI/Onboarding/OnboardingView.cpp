/*
 * Shows one of two child screens in a margin-free layout and swaps them on request. showScreen
 * builds both kinds: the constructor calls it without a fade, tourDone and showTour call it with
 * one. Model values flow into a live tour through a single binding that rebuilds the whole Input,
 * and the tour's choices flow back through the callbacks given to it when it is built.
 */
#include "HalvexUI/Onboarding/OnboardingView.h"

#include <QApplication>
#include <QVBoxLayout>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/Onboarding/ScreenTransition.h"
#include "HalvexUI/Onboarding/SetupView.h"
#include "HalvexUI/Views/TabChain.h"

namespace halvex {

OnboardingView::OnboardingView(AppModel& model, std::function<void()> onFinish, std::function<void()> onClose,
                               bool showingTour, bool reduceMotion, ArtClock clock, QWidget* parent)
    : QWidget(parent),
      model_(model),
      onFinish_(std::move(onFinish)),
      onClose_(std::move(onClose)),
      showingTour_(showingTour),
      reduceMotion_(reduceMotion),
      clock_(std::move(clock)) {
    TabChain::followLayout(*this);
    setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first screen replaces nothing, so there is no earlier picture to fade from.
    showScreen(showingTour_, false);
    const AppModel* m = &model_;
    ModelBinding::bind(this,
                       {subscribeTo(m->settings), subscribeTo(m->snapshot), subscribeTo(m->helperAvailable),
                        subscribeTo(m->backend)},
                       [this] {
                           // One binding serves every tour built later, so it looks at tour_ on
                           // each change. While the checklist is on show tour_ is null and the
                           // change is dropped; the next tour reads fresh values when it is built.
                           if (tour_) tour_->setInput(tourInput(model_));
                       });
}

OnboardingTour::Input OnboardingView::tourInput(const AppModel& model) {
    const AppSettings& settings = model.settings.get();
    const ChargePolicy& policy = settings.policy;
    OnboardingTour::Input input;
    input.percentage = model.displayPercentage();
    input.charging = model.snapshot.get().isCharging;
    input.limit = policy.upperLimit;
    input.lowerLimit = policy.lowerLimit;
    input.heatThreshold = policy.heatThresholdCelsius;
    input.limitEnabled = policy.limitEnabled;
    input.presets = settings.presetLimits;
    input.minimumLimit = model.minimumLimit();
    // The title has to match the route tourDone takes on the same flag: closing once onboarding is
    // complete, the checklist otherwise.
    input.finishTitle =
        settings.hasCompletedOnboarding ? QStringLiteral("Done") : QStringLiteral("Set Up Halvex");
    return input;
}

void OnboardingView::showScreen(bool tour, bool fade) {
    // The old screen must be grabbed before it is hidden below.
    const QPixmap before = fade ? grab() : QPixmap();
    QWidget* old = tour_ ? static_cast<QWidget*>(tour_) : setup_;
    tour_ = nullptr;
    setup_ = nullptr;
    showingTour_ = tour;
    QWidget* next = nullptr;
    if (tour) {
        // The model lives for the whole run, longer than this window.
        AppModel* m = &model_;
        tour_ = new OnboardingTour(tourInput(model_),
                                   {[m](int value) {
                                        // Picking a limit also turns limiting on, even if it was
                                        // off before.
                                        m->setUpperLimit(value);
                                        m->setLimitEnabled(true);
                                    },
                                    [this] { tourDone(); }},
                                   true, reduceMotion_, clock_, this);
        next = tour_;
    } else {
        // onFinish_ is copied, not moved: going back to the tour and on again builds another
        // checklist that needs it.
        setup_ = new SetupView(
            model_, [this] { showTour(); }, onFinish_, this);
        next = setup_;
    }
    // A keyboard user who left the other screen by a key goes on from the new one's first
    // control, not from wherever Qt would send the focus of a control that goes away.
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = old && focus && old->isAncestorOf(focus);
    if (hadFocus) focus->clearFocus();
    layout()->addWidget(next);
    next->show();
    if (old) {
        old->hide();
        // The switch can start in a callback of the old screen itself, so that screen has to
        // outlive this call.
        old->deleteLater();
    }
    // Lays out the new screen now, not on a later pass of the event loop, so the steps below meet
    // it at its real size.
    layout()->activate();
    if (hadFocus) {
        const auto stops = TabChain::stops(*this);
        if (!stops.empty()) stops.front()->setFocus(Qt::OtherFocusReason);
    }
    if (!fade) return;
    // The new screen is already live underneath; a picture of the change is laid over it.
    ScreenTransition::play(this, before, grab(), ScreenTransition::crossFade());
}

void OnboardingView::tourDone() {
    if (auto* defaults = model_.services().defaults) {
        try {
            defaults->setBool(hasSeenTourKey, true);
        } catch (const std::exception&) {
            // The tour shows again at the next first run; nothing else depends on it.
        }
    }
    if (model_.settings.get().hasCompletedOnboarding) {
        if (onClose_) onClose_();
        return;
    }
    showScreen(false, true);
}

void OnboardingView::showTour() {
    showScreen(true, true);
}

}  // namespace halvex
