#pragma once

#include <QWidget>
#include <functional>

#include "HalvexUI/Onboarding/ArtClock.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"

namespace halvex {

class AppModel;
class SetupView;

/// The first-run window's content: the welcome tour or the setup checklist, one at a
/// time, cross-faded when it switches. It hands each the model's values and actions,
/// and records "HXHasSeenTour" when the tour ends by any route.
class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* hasSeenTourKey = "HXHasSeenTour";
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 560;

    /// `onFinish` goes to the checklist's "Done"; `onClose` ends a tour reopened after
    /// onboarding was completed. `reduceMotion` is the desktop's setting.
    OnboardingView(AppModel& model, std::function<void()> onFinish, std::function<void()> onClose,
                   bool showingTour, bool reduceMotion, ArtClock clock, QWidget* parent = nullptr);

    bool showingTour() const { return showingTour_; }
    /// The screen on show; the other is null.
    OnboardingTour* tour() const { return tour_; }
    SetupView* setup() const { return setup_; }

    /// The tour's values, read from the model now.
    static OnboardingTour::Input tourInput(const AppModel& model);

    /// The tour ended (skipped or finished).
    void tourDone();
    /// "Back to Tour".
    void showTour();

private:
    void showScreen(bool tour, bool fade);

    AppModel& model_;
    std::function<void()> onFinish_;
    std::function<void()> onClose_;
    bool showingTour_;
    bool reduceMotion_;
    ArtClock clock_;
    OnboardingTour* tour_ = nullptr;
    SetupView* setup_ = nullptr;
};

}  // namespace halvex
