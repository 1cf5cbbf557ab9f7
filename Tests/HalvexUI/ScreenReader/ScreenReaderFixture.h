#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>

#include "ApplicationOnDesktop.h"
#include "Halvex/Energy/EnergyMonitor.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/ProcessRow.h"
#include "HalvexUI/Energy/RowExpansion.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"
#include "HalvexUI/Onboarding/OnboardingView.h"
#include "HalvexUI/Popover/LimitPane.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "HalvexUI/Windows/SetupWindow.h"
#include "ScreenReaderOfRun.h"
#include "Support/AccessibilityClient.h"
#include "Support/App/EnergyScript.h"
#include "Support/PrivateSessionBus.h"

// The fixture of the tests that read the application as a screen reader does: the
// application on a real X server, its tree read over the accessibility bus of the run's
// own session bus.
namespace halvex::test {

using Node = AccessibilityClient::Node;
using State = AccessibilityClient::State;

// The roles AT-SPI gives the controls.
inline const std::string slider = "slider";
inline const std::string checkBox = "check box";
inline const std::string pushButton = "push button";
inline const std::string radioButton = "radio button";

/// How long an event may take to come over the bus, on a machine however busy.
constexpr double eventWait = 20;

/// What a screen reader hears of an object: its role and name, the states the tests ask
/// about that it is in, and its number when it carries one.
struct Heard {
    std::string role;
    std::string name;
    std::set<State> states;
    std::optional<AccessibilityClient::Value> value;
    bool in(State state) const { return states.count(state) != 0; }
};

class ScreenReader : public ApplicationOnDesktop {
protected:
    void SetUp() override {
        const std::string missing = PrivateSessionBus::missingPrograms();
        if (!missing.empty())
            GTEST_SKIP() << "this machine lacks " << missing << " (scripts/deps.sh installs it)";
        ApplicationOnDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        client = screenReaderOfRun();
        ASSERT_NE(client, nullptr) << "the accessibility bus of the run did not start";
        // The firmware's band with the helper: limits and drift from 20 %.
        hardware->engineSide.setBackend(ChargeBackendKind::firmwareLimit);
        hardware->engineSide.setHelperAvailable(true);
        tickOnce();
        changeSettings([](AppSettings& settings) {
            settings.policy.limitEnabled = true;
            settings.policy.upperLimit = 80;
            settings.policy.lowerLimit = 70;
            settings.policy.sailingEnabled = true;
            settings.topUpMinutes = 60;
        });
        overBus([this] {
            for (int attempt = 0; attempt < 200 && !root; ++attempt) {
                root = client->application(::getpid());
                if (!root) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        ASSERT_TRUE(root) << "the application never showed on the accessibility bus";
    }

    /// Runs `read` on a thread of its own while this one keeps the application answering:
    /// an assistive tool's calls go to this very process. Each call of the client gives up
    /// after a bounded wait, so the thread always ends.
    template <typename Read>
    auto overBus(Read read) -> decltype(read()) {
        using Result = decltype(read());
        auto answer = std::async(std::launch::async, [&read]() -> Result {
            // Wakes this thread's event loop once the answer is there, rather than at its next round.
            const auto wake = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}); };
            if constexpr (std::is_void_v<Result>) {
                read();
                wake();
            } else {
                Result result = read();
                wake();
                return result;
            }
        });
        const auto ready = [&] {
            return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        if (!waitFor(ready, 120000)) {
            ADD_FAILURE() << "reading over the bus took more than two minutes";
            while (!ready()) waitFor(ready, 1000);
        }
        return answer.get();
    }
    /// Puts the focus on `control`, as Tab does; the object a screen reader then hears take
    /// the focus. (The Tab chains themselves are the display tests' subject.)
    std::optional<Node> reach(QWidget& control) {
        // Away first, so that the focus arrives.
        if (QApplication::focusWidget() == &control) control.clearFocus();
        // Once it is shown: a screen that has just been filled shows its controls a moment later.
        const auto focused = [&] {
            if (control.isVisible() && QApplication::focusWidget() != &control)
                control.setFocus(Qt::TabFocusReason);
            return QApplication::focusWidget() == &control;
        };
        if (!waitFor(focused)) {
            QWidget* active = QApplication::activeWindow();
            QWidget* focus = QApplication::focusWidget();
            ADD_FAILURE() << control.accessibleName().toStdString()
                          << " never took the focus; the active window is "
                          << (active ? active->metaObject()->className() : "none") << ", the focus on "
                          << (focus ? focus->metaObject()->className() : "nothing") << ", its window "
                          << (control.window()->isVisible() ? "shown" : "hidden");
            return std::nullopt;
        }
        const auto node = overBus([&] { return client->lastFocused(*root); });
        if (!node) ADD_FAILURE() << "no object announced it took the focus";
        return node;
    }
    /// What a screen reader hears of `node`: its role, its name and its states; its number
    /// too when `withValue`.
    Heard hear(const Node& node, bool withValue = false) {
        return overBus([&] {
            Heard heard;
            heard.role = client->roleOf(node).value_or("");
            heard.name = client->nameOf(node).value_or("");
            heard.states = client->statesOf(node).value_or(std::set<State>());
            if (withValue) heard.value = client->value(node);
            return heard;
        });
    }
    /// Its number.
    std::optional<AccessibilityClient::Value> valueOf(const Node& node) {
        return overBus([&] { return client->value(node); });
    }
    /// Whether it is in `state`.
    bool in(const Node& node, State state) {
        return overBus([&] { return client->statesOf(node).value_or(std::set<State>()).count(state) != 0; });
    }
    /// Whether `node` announced a `kind` event of `detail`; its number (a state's new value) when it did.
    std::optional<int> announced(const Node& node, const std::string& kind, const std::string& detail) {
        const auto event = overBus([&] { return client->takeEvent(node, kind, detail, eventWait); });
        return event ? std::optional<int>(event->number) : std::nullopt;
    }
    void forgetEvents() {
        overBus([this] { client->forgetEvents(); });
    }
    /// Does `action` with what was heard before it forgotten, and lets the application answer;
    /// false when it failed fatally.
    bool freshly(const std::function<void()>& action) {
        forgetEvents();
        action();
        if (HasFatalFailure()) return false;
        settle();
        return true;
    }
    /// What the next notification the application shows tells a screen reader, waiting up to
    /// `seconds`; none when nothing was told.
    std::optional<std::string> told(double seconds = eventWait) {
        return overBus([&] { return client->nextAnnouncement(*root, seconds); });
    }
    /// Whether a screen reader hears the keys come to an object named `name`: the object it
    /// last heard take the focus.
    bool keysHeardOn(const std::string& name) {
        std::string heard;
        const bool came = eventually([&] {
            const auto node = overBus([&] { return client->lastFocused(*root); });
            if (node) heard = hear(*node).name;
            return heard == name;
        });
        if (!came)
            ADD_FAILURE() << "the keys were last heard on \"" << heard << "\", not on \"" << name << '"';
        return came;
    }
    /// Polls `holds`, which may read over the bus, until it is true; whether it came true in time.
    bool eventually(const std::function<bool()>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(eventWait);
        while (!holds()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rest(50);
        }
        return true;
    }

    void closePopover() {
        controller->popover()->dismiss();
        EXPECT_TRUE(waitFor([&] { return !controller->popover()->isVisible(); }));
    }
    LimitPane& limitPane() {
        auto* pane = qobject_cast<LimitPane*>(openPopover(PopoverRoute::limit).view().subPane().screen());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    template <class Pane>
    Pane& settingsPane(SettingsPane which) {
        controller->openSettings();
        SettingsWindow& window = *controller->settingsWindow();
        window.select(which);
        EXPECT_TRUE(waitFor([&] { return window.isActiveWindow() && QApplication::focusWidget(); }))
            << "the settings window never took the keyboard";
        auto* pane = qobject_cast<Pane*>(window.view().paneView());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    void closeSettings() { closeWindow(*controller->settingsWindow()); }
    /// The tour on its limit page.
    OnboardingTour& tourOnLimitPage() {
        controller->openSetup(true);
        SetupWindow& window = *controller->setupWindow();
        EXPECT_TRUE(waitFor([&] { return window.isActiveWindow(); })) << "the tour never took the keyboard";
        OnboardingTour& tour = *window.onboarding().tour();
        tour.showPage(OnboardingTour::Page::limit);
        EXPECT_TRUE(waitFor([&] { return tour.presetBar() != nullptr && tour.presetBar()->isVisible(); }));
        rest(300);
        return tour;
    }
    /// The energy screen listing the compiler, the Editor app and the browser, the
    /// Editor holding a power cap of 1.5 W; `openEditor` opens its row onto the cap's editor.
    EnergyPane& energyScreen(bool openEditor) {
        PopoverWindow& popover = openPopover(PopoverRoute::energy);
        auto* pane = qobject_cast<EnergyPane*>(popover.view().subPane().screen());
        EXPECT_NE(pane, nullptr);
        EnergyScript(*energy, clock, [this] { settle(); }).listEditorBuildAndBrowser();
        EXPECT_TRUE(waitFor([&] { return pane->rows().size() == 3; })) << "the screen listed no rows";
        throttler->publish({EnergyScript::editorPowerCap(false)});
        if (openEditor) {
            pane->toggle(100);
            finishRows();
        }
        rest(150);
        return *pane;
    }
    /// Lets an opening or closing row grow to its full height on the model's clock.
    void finishRows() {
        settle();
        clock->advance(RowExpansion::duration);
        rest(150);
    }

    AccessibilityClient* client = nullptr;
    std::optional<Node> root;
};

}  // namespace halvex::test
