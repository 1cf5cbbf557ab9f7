// The status item and its dashboard as a user meets them on a desktop: the dashboard is
// a popup that holds the pointer, the icon sits in a real tray, and clicks and pointer
// moves come from the X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <map>
#include <optional>

#include "ApplicationOnDesktop.h"
#include "EventLoopWait.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/ProcessRow.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "Support/App/EnergyScript.h"

namespace halvex::test {
namespace {

class TrayOnDisplay : public ApplicationOnDesktop {
protected:
    PopoverWindow& popover() { return *controller->popover(); }
    QPoint icon() { return controller->trayIcon()->geometry().center(); }
    /// The application's menu on screen, if one is.
    static QMenu* shownMenu() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(window); menu && menu->isVisible()) return menu;
        }
        return nullptr;
    }
    bool openDashboard() {
        input->clickAt(icon(), XInput::left);
        return waitFor(
            [&] { return popover().isShown() && QApplication::activePopupWidget() == &popover(); });
    }
};

TEST_F(TrayOnDisplay, OneRightClickOnTheIconWithTheDashboardOpenShowsTheMenu) {
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(openDashboard()) << "a click on the icon did not open the dashboard";
        input->clickAt(icon(), XInput::right);
        EXPECT_TRUE(waitFor([&] { return shownMenu() != nullptr; }))
            << "round " << round << ": the right-click only closed the dashboard";
        EXPECT_FALSE(popover().isShown());
        // One menu, not one for the click and another for its echo.
        rest(300);
        int menus = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            menus += qobject_cast<QMenu*>(window) && window->isVisible();
        EXPECT_EQ(menus, 1);
        input->key(XInput::escape);
        ASSERT_TRUE(waitFor([&] { return shownMenu() == nullptr; }));
    }
}

TEST_F(TrayOnDisplay, ALeftClickOnTheIconWithTheDashboardOpenClosesItAndOpensNothing) {
    ASSERT_TRUE(openDashboard());
    input->clickAt(icon(), XInput::left);
    EXPECT_TRUE(waitFor([&] { return !popover().isShown(); }));
    rest(500);
    EXPECT_FALSE(popover().isShown()) << "the click that closed the dashboard opened it again";
    EXPECT_EQ(shownMenu(), nullptr);
    // The next click opens it, as ever.
    EXPECT_TRUE(openDashboard());
}

/// The energy screen in the dashboard over a scripted process list.
class ProcessListOnDisplay : public TrayOnDisplay {
protected:
    void SetUp() override {
        TrayOnDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        script.emplace(*energy, clock, [this] { settle(); });
        for (const auto& [pid, name] : names) script->addProcess(pid, name);
        script->start();
        // The first order: 101 to 105.
        sample({{101, 0.25}, {102, 0.2}, {103, 0.15}, {104, 0.1}, {105, 0.05}});
        controller->show(PopoverRoute::energy);
        ASSERT_TRUE(waitFor([&] {
            pane = qobject_cast<EnergyPane*>(popover().view().subPane().screen());
            return popover().isShown() && pane && pane->rows().size() == names.size() &&
                   pane->rows().front()->isVisible() && !popover().view().isSwitching();
        })) << "the energy screen never listed the processes";
        rest(300);
    }

    void sample(const std::map<Pid, double>& cpuSeconds) {
        script->sample(cpuSeconds);
        processPostedEvents();
    }
    std::vector<Pid> shownPids() const {
        std::vector<Pid> pids;
        for (const ProcessRow* row : pane->rows()) pids.push_back(row->input().process.pid);
        return pids;
    }
    /// The rows whose header is shaded as hovered.
    std::vector<Pid> shaded() const {
        std::vector<Pid> pids;
        for (const ProcessRow* row : pane->rows())
            if (row->header().hovering()) pids.push_back(row->input().process.pid);
        return pids;
    }
    /// The row whose header is under `global` now.
    Pid rowAt(QPoint global) const {
        for (const ProcessRow* row : pane->rows()) {
            const ProcessRowHeader& header = row->header();
            if (header.rect().contains(header.mapFromGlobal(global))) return row->input().process.pid;
        }
        return 0;
    }

    const std::map<Pid, std::string> names{
        {101, "hx-alpha"}, {102, "hx-bravo"}, {103, "hx-charlie"}, {104, "hx-delta"}, {105, "hx-echo"}};
    /// Made with the model, whose energy sampler it drives.
    std::optional<EnergyScript> script;
    EnergyPane* pane = nullptr;
};

TEST_F(ProcessListOnDisplay, NoRowStaysShadedAfterThePointerLeavesIt) {
    ASSERT_EQ(shownPids(), (std::vector<Pid>{101, 102, 103, 104, 105}));
    const ProcessRowHeader& second = pane->rows().at(1)->header();
    const QPoint over = second.mapToGlobal(second.rect().center());
    input->moveTo(over);
    ASSERT_TRUE(waitFor([&] { return shaded() == std::vector<Pid>{102}; }))
        << "the row under the pointer is not shaded";
    // At most the row under the pointer is shaded, whatever moved.
    const auto onlyUnderPointer = [&](const std::string& when) {
        const std::vector<Pid> now = shaded();
        EXPECT_LE(now.size(), 1u) << when << ": several rows shaded";
        for (const Pid pid : now)
            EXPECT_EQ(pid, rowAt(over)) << when << ": a row away from the pointer is shaded";
    };

    // The list takes new orders under a resting pointer, which moves a little now and then:
    // a row that moves away has been left. Each order, busiest first, is sampled three
    // times to get through the monitor's smoothing.
    const std::vector<std::vector<Pid>> orders{
        {105, 104, 103, 102, 101},
        {101, 103, 105, 104, 102},
        {102, 104, 105, 101, 103},
        {103, 102, 101, 105, 104},
    };
    int step = 0;
    for (const auto& order : orders) {
        std::map<Pid, double> cpu;
        double seconds = 1.6;
        for (const Pid pid : order) {
            cpu[pid] = seconds;
            seconds /= 2;
        }
        for (int round = 0; round < 3; ++round) sample(cpu);
        ASSERT_TRUE(waitFor([&] { return shownPids() == order && rowAt(over) == order[1]; }))
            << "the list did not take order " << step;
        rest(200);
        onlyUnderPointer("after re-sort " + std::to_string(step));
        input->moveTo(over + QPoint(++step % 2 ? 3 : -3, 0));
        rest(300);
        onlyUnderPointer("after a move " + std::to_string(step));
    }

    // Off the list, then off the dashboard.
    const QWidget& screen = *popover().view().subPane().screen();
    input->moveTo(screen.mapToGlobal(QPoint(screen.width() / 2, 4)));
    EXPECT_TRUE(waitFor([&] { return shaded().empty(); }))
        << shaded().size() << " rows shaded over the summary";
    input->moveTo(over);
    ASSERT_TRUE(waitFor([&] { return shaded().size() == 1; }));
    input->moveTo(popover().mapToGlobal(QPoint(-40, popover().height() / 2)));
    rest(300);
    EXPECT_TRUE(shaded().empty()) << shaded().size() << " rows shaded with the pointer off the dashboard";
    EXPECT_TRUE(popover().isShown());

    // Closed from the keyboard with the pointer on a row, and opened again from the icon.
    input->moveTo(over);
    ASSERT_TRUE(waitFor([&] { return shaded().size() == 1; }));
    input->key(XInput::escape);
    input->key(XInput::escape);
    ASSERT_TRUE(waitFor([&] { return !popover().isShown(); }));
    rest(500);
    ASSERT_TRUE(openDashboard());
    controller->show(PopoverRoute::energy);
    ASSERT_TRUE(waitFor([&] {
        pane = qobject_cast<EnergyPane*>(popover().view().subPane().screen());
        return pane && pane->rows().size() == names.size() && !popover().view().isSwitching();
    }));
    rest(300);
    EXPECT_TRUE(shaded().empty()) << shaded().size()
                                  << " rows shaded after opening again with the pointer on the icon";
}

}  // namespace
}  // namespace halvex::test
