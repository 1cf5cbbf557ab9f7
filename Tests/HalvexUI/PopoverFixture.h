#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "EventLoopWait.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Popover/PopoverHome.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/ScriptedUpdater.h"

namespace halvex::test {

/// A dashboard over the test model, with a scripted updater, a notification
/// centre on the model's main queue and a health reader the test sets. Route
/// changes switch at once.
class PopoverFixture : public AppModelFixture {
protected:
    void adjustServices(AppModel::Services& services) override { services.updater = updater; }

    /// Makes the dashboard (once) and brings the widgets up to date.
    PopoverView& view() {
        if (!view_) {
            model();
            view_ = std::make_unique<PopoverView>(
                model(), notifications, [this] { ++settingsOpened; }, [this] { ++quits; },
                PopoverView::Options{.readHealth = [shared = health] { return *shared; }, .animated = false});
            update();
        }
        return *view_;
    }
    PopoverHome& home() { return view().home(); }

    /// Puts the engine in `mode` with a session `deadline` and brings the widgets up to date.
    void setEngineMode(EngineMode mode, std::optional<Date> deadline = std::nullopt) {
        EngineState state = model().engineState.get();
        state.mode = std::move(mode);
        state.sessionDeadline = deadline;
        model().engineState.set(state);
        update();
    }

    /// Runs the model's queues and delivers what the widgets were posted.
    void update() {
        settle();
        processPostedEvents();
        settle();
        processPostedEvents();
    }

    std::shared_ptr<ScriptedUpdater> updater = std::make_shared<ScriptedUpdater>();
    NotificationCenter notifications{mainQueue};
    /// What the health reader answers. Shared with the reads, which may outlive the test.
    std::shared_ptr<std::optional<MacOSHealthInfo>> health =
        std::make_shared<std::optional<MacOSHealthInfo>>();
    int settingsOpened = 0;
    int quits = 0;

    void TearDown() override { view_.reset(); }

private:
    std::unique_ptr<PopoverView> view_;
};

}  // namespace halvex::test
