// The first-run window: every page of the welcome tour, with motion (a frame of each
// moving picture at a pinned time) and without, and the setup checklist in its states.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <optional>
#include <vector>

#include "Examples/Screens/Pictures.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"
#include "HalvexUI/Onboarding/SetupView.h"
#include "Support/App/AppModelFixture.h"
#include "Support/InstallerScriptBundle.h"

namespace halvex {
namespace {

/// The application model over scripted services, never started, for the checklist's pictures.
class FirstRunStage final : public test::AppModelFixture {
public:
    void TestBody() override {}
    AppModel& appModel() { return model(); }
    void drain() { settle(); }
    Date now() const { return clock->now(); }
    /// Puts the bundle, while the stage lives, in a folder every user may change: the
    /// install is refused there.
    void holdBundleInAnOpenFolder() { bundle.emplace(true, 0777); }

    std::optional<test::InstallerScriptBundle> bundle;
};

/// Lets animations that began (a battery filling, a page sliding in) reach their end.
void letAnimationsEnd() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 700) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QImage grabbed(QWidget& widget, Appearance appearance) {
    widget.setPalette(paletteFor(appearance));
    widget.setAutoFillBackground(true);
    widget.resize(640, 600);
    widget.show();
    letAnimationsEnd();
    return widget.grab().toImage();
}

void tourPictures(Pictures& pictures, Appearance appearance) {
    OnboardingTour::Input input{.percentage = 64,
                                .charging = true,
                                .limit = 80,
                                .lowerLimit = 75,
                                .heatThreshold = 45,
                                .limitEnabled = true,
                                .presets = {60, 70, 75, 80, 85, 90, 100},
                                .minimumLimit = 80};
    // The drift dot at 0.6 of its loop, climbing a recharge; the top-up at its start,
    // held at the limit (its still picture shows the top-up itself).
    auto clock = std::make_shared<ManualClock>(Date{9.0 * 100000 + 5.4});
    for (const bool motion : {true, false}) {
        for (const auto page : OnboardingTour::allPages) {
            OnboardingTour tour(input, {}, true, !motion, artClock(clock));
            tour.setPalette(paletteFor(appearance));
            tour.showPage(page);
            pictures.save(grabbed(tour, appearance),
                          QStringLiteral("onboarding-tour-%1-%2-%3")
                              .arg(static_cast<int>(page) + 1)
                              .arg(motion ? QStringLiteral("motion") : QStringLiteral("still"))
                              .arg(appearanceName(appearance)));
        }
    }
    // A limit off and the helper present: no selection, the shorter note, the "Limit off" badge.
    input.limitEnabled = false;
    input.minimumLimit = 20;
    input.finishTitle = QStringLiteral("Done");
    for (const auto page : {OnboardingTour::Page::menuBar, OnboardingTour::Page::limit}) {
        OnboardingTour tour(input, {}, false, true, artClock(clock));
        tour.showPage(page);
        pictures.save(grabbed(tour, appearance), QStringLiteral("onboarding-tour-%1-limit-off-%2")
                                                     .arg(static_cast<int>(page) + 1)
                                                     .arg(appearanceName(appearance)));
    }
}

struct ChecklistState {
    const char* name;
    std::function<void(FirstRunStage&)> apply;
};

BatterySnapshot battery(bool builtIn) {
    BatterySnapshot s;
    s.percentage = 64;
    s.isPluggedIn = true;
    s.isCharging = true;
    if (builtIn) {
        s.designCapacitymAh = 4790;
        s.cycleCount = 214;
    }
    return s;
}

void connect(AppModel& model) {
    model.helperAvailable.set(true);
    model.helperStatus.set(
        HelperStatus("2.1.0", 321, false, false, false, std::nullopt, "firmware", Date{}, std::nullopt, 2));
}

std::vector<ChecklistState> checklistStates() {
    return {
        {"nothing-installed", [](FirstRunStage&) {}},
        {"installing",
         [](FirstRunStage& s) {
             s.appModel().installingHelper.set(true);
             s.appModel().statusMessage.set(std::string("Waiting for your administrator password…"));
         }},
        {"needs-approval", [](FirstRunStage& s) { s.appModel().helperNeedsApproval.set(true); }},
        {"all-done", [](FirstRunStage& s) { connect(s.appModel()); }},
        {"no-battery",
         [](FirstRunStage& s) {
             connect(s.appModel());
             s.appModel().snapshot.set(battery(false));
         }},
        {"error",
         [](FirstRunStage& s) {
             s.appModel().errorMessage.set(
                 std::string("The helper was installed but isn't answering (timed out). Use Copy Diagnostics "
                             "in Settings > "
                             "Helper and send it to support."));
         }},
        {"native-skipped", [](FirstRunStage& s) { s.appModel().backend.set(ChargeBackendKind::nativeMCL); }},
        {"install-refused-in-an-open-folder", [](FirstRunStage& s) { s.holdBundleInAnOpenFolder(); }},
    };
}

QImage checklistPicture(const ChecklistState& state, Appearance appearance) {
    FirstRunStage stage;
    AppModel& model = stage.appModel();
    model.backend.set(ChargeBackendKind::firmwareLimit);
    model.snapshot.set(battery(true));
    state.apply(stage);
    SetupView view(
        model, [] {}, [] {});
    if (std::string_view(state.name) == "native-skipped") view.skipButton().click();
    for (int round = 0; round < 5; ++round) {
        stage.drain();
        QCoreApplication::processEvents();
    }
    return grabbed(view, appearance);
}

}  // namespace

void onboardingScreens(Pictures& pictures) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        tourPictures(pictures, appearance);
        for (const auto& state : checklistStates()) {
            pictures.save(checklistPicture(state, appearance),
                          QStringLiteral("onboarding-checklist-%1-%2")
                              .arg(QString::fromUtf8(state.name), appearanceName(appearance)));
        }
    }
}

}  // namespace halvex
