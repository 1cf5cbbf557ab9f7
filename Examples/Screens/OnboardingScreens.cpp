// The first-run window: every page of the welcome tour, with motion (a frame of each
// moving picture at a pinned time) and without, the setup checklist in its states, and
// buttons of both holding the focus as Tab gives it.

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "Examples/Screens/Pictures.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"
#include "HalvexUI/Onboarding/SetupView.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Views/PresetBar.h"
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

/// Whether an animation of `widget` that has an end is playing (a spinner turns for ever).
bool animating(const QWidget& widget) {
    const auto animations = widget.findChildren<QAbstractAnimation*>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* animation) {
        return animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0;
    });
}

/// Lets the animations of `widget` that began (a battery filling, a page sliding in) reach
/// their end: the event loop sleeps between their frames. A busy machine draws fewer frames,
/// never a different last one.
void letAnimationsEnd(const QWidget& widget) {
    QCoreApplication::processEvents();
    // Ends the last sleep should an animation never finish.
    bool late = false;
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bound, &QTimer::timeout, [&late] { late = true; });
    bound.start(10000);
    while (animating(widget) && !late)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (late) std::fprintf(stderr, "An animation of %s did not end\n", widget.metaObject()->className());
    QCoreApplication::processEvents();
}

/// `widget` as a window of the first-run window's size in `appearance`; `focus`, if any,
/// holds the focus as Tab gives it.
QImage grabbed(QWidget& widget, Appearance appearance, QWidget* focus = nullptr) {
    widget.setPalette(paletteFor(appearance));
    widget.setAutoFillBackground(true);
    widget.resize(640, 600);
    widget.show();
    if (focus != nullptr) {
        QApplication::setActiveWindow(&widget);
        // Taken back from where the window put it first, so that it arrives by Tab.
        if (QWidget* first = widget.focusWidget()) first->clearFocus();
        focus->setFocus(Qt::TabFocusReason);
    }
    letAnimationsEnd(widget);
    return pictureOf(widget);
}

OnboardingTour::Input tourInput() {
    return OnboardingTour::Input{.percentage = 64,
                                 .charging = true,
                                 .limit = 80,
                                 .lowerLimit = 75,
                                 .heatThreshold = 45,
                                 .limitEnabled = true,
                                 .presets = {60, 70, 75, 80, 85, 90, 100},
                                 .minimumLimit = 80};
}

void tourPictures(Pictures& pictures, Appearance appearance) {
    OnboardingTour::Input input = tourInput();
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

/// The checklist in `state`; the button `focus` picks, if any, holds the focus as Tab gives it.
QImage checklistPicture(const ChecklistState& state, Appearance appearance,
                        const std::function<QAbstractButton&(SetupView&)>& focus = {}) {
    FirstRunStage stage;
    AppModel& model = stage.appModel();
    model.backend.set(ChargeBackendKind::firmwareLimit);
    model.snapshot.set(battery(true));
    state.apply(stage);
    SetupView view(
        model, [] {}, [] {});
    if (std::string_view(state.name) == "native-skipped") view.skipButton().click();
    // What the window's opening asks for: the folder check, whose answer comes in a moment.
    model.refreshInstallOffer();
    for (int round = 0; round < 5; ++round) {
        stage.drain();
        QCoreApplication::processEvents();
    }
    return grabbed(view, appearance, focus ? &focus(view) : nullptr);
}

/// Buttons of the tour and of the checklist holding the focus: on green, on the accent,
/// on the window, and bare text.
void focusPictures(Pictures& pictures, Appearance appearance) {
    struct TourFocus {
        const char* name;
        OnboardingTour::Page page;
        std::function<QWidget&(OnboardingTour&)> focus;
    };
    const std::vector<TourFocus> tourFocuses{
        {"continue", OnboardingTour::Page::menuBar,
         [](OnboardingTour& t) -> QWidget& { return t.mainButton(); }},
        {"preset", OnboardingTour::Page::limit,
         [](OnboardingTour& t) -> QWidget& { return *t.presetBar()->buttons().at(3); }},
        {"skip", OnboardingTour::Page::actions, [](OnboardingTour& t) -> QWidget& { return t.skipButton(); }},
        {"back", OnboardingTour::Page::pluggedIn,
         [](OnboardingTour& t) -> QWidget& { return t.backButton(); }},
    };
    auto clock = std::make_shared<ManualClock>(Date{9.0 * 100000 + 5.4});
    for (const TourFocus& shown : tourFocuses) {
        OnboardingTour tour(tourInput(), {}, false, true, artClock(clock));
        tour.showPage(shown.page);
        pictures.save(grabbed(tour, appearance, &shown.focus(tour)),
                      QStringLiteral("focus-tour-%1-%2")
                          .arg(QString::fromUtf8(shown.name), appearanceName(appearance)));
    }
    const std::vector<std::pair<ChecklistState, std::function<QAbstractButton&(SetupView&)>>>
        checklistFocuses{
            {{"install", [](FirstRunStage&) {}},
             [](SetupView& v) -> QAbstractButton& { return v.actionButton(); }},
            {{"skip", [](FirstRunStage& s) { s.appModel().backend.set(ChargeBackendKind::nativeMCL); }},
             [](SetupView& v) -> QAbstractButton& { return v.skipButton(); }},
            {{"done", [](FirstRunStage& s) { connect(s.appModel()); }},
             [](SetupView& v) -> QAbstractButton& { return v.closeButton(); }},
        };
    for (const auto& [state, focus] : checklistFocuses) {
        pictures.save(checklistPicture(state, appearance, focus),
                      QStringLiteral("focus-checklist-%1-%2")
                          .arg(QString::fromUtf8(state.name), appearanceName(appearance)));
    }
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
        focusPictures(pictures, appearance);
    }
}

}  // namespace halvex
