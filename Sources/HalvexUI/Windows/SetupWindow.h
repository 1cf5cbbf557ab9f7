#pragma once

#include <QWidget>
#include <functional>

namespace halvex {

class AppModel;
class OnboardingView;

/// The first-run window: "Welcome to Halvex", 640 × 600, centred, hosting the tour and
/// the setup checklist. Closing it only hides it.
class SetupWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 640;
    static constexpr int height = 600;

    /// `reduceMotion` is the desktop's setting; the illustrations run on the model's clock.
    SetupWindow(AppModel& model, std::function<void()> onFinish, std::function<void()> onClose,
                bool showingTour, bool reduceMotion, QWidget* parent = nullptr);

    OnboardingView& onboarding() const { return *onboarding_; }
    bool showingTour() const;

private:
    OnboardingView* onboarding_;
};

}  // namespace halvex
