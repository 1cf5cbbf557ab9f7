// The dashboard popover as a user meets it on a desktop: a real X server with a tray,
// where the popup closes the moment any other window of the application appears, and
// an energy screen with many busy processes to list.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QSystemTrayIcon>
#include <set>
#include <string>
#include <vector>

#include "Halvex/Energy/EnergyMonitor.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/LimitEditor.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "LaptopProcesses.h"
#include "Platform/Clock.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/App/AppModelOnLaptop.h"
#include "Support/BusyChildren.h"
#include "Support/DesktopUnderTest.h"
#include "Support/DisplayRequired.h"
#include "Support/ScriptedWorkspace.h"

namespace halvex::test {
namespace {

/// Every window of the application that is shown, as Qt shows it: the popover (and the
/// tray's own icon window) apart, each of them is a fault here.
class ShownWindows final : public QObject {
public:
    explicit ShownWindows(std::set<const QObject*> expected) : expected_(std::move(expected)) {
        qApp->installEventFilter(this);
    }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow() && !expected_.contains(object) &&
            !object->inherits("QSystemTrayIconSys")) {
            strays.push_back(object->metaObject()->className());
        }
        return false;
    }

    std::vector<std::string> strays;

private:
    std::set<const QObject*> expected_;
};

/// The mapped top-level windows of this process on `display`, by the pid Qt records on them.
std::vector<xcb_window_t> mappedWindowsOfThisProcess(const std::string& display) {
    std::vector<xcb_window_t> windows;
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return windows;
    }
    const char pidName[] = "_NET_WM_PID";
    auto* pidAtom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof pidName - 1, pidName), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (pidAtom && tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!mapped) continue;
            auto* pid = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, children[i], pidAtom->atom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
            if (pid && xcb_get_property_value_length(pid) == 4 &&
                *static_cast<const std::uint32_t*>(xcb_get_property_value(pid)) == std::uint32_t(::getpid()))
                windows.push_back(children[i]);
            std::free(pid);
        }
    }
    std::free(tree);
    std::free(pidAtom);
    xcb_disconnect(connection);
    return windows;
}

class PopoverOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        const DesktopUnderTest* desktop = DesktopUnderTest::current();
        ASSERT_NE(desktop, nullptr) << "no desktop was started";
        HALVEX_REQUIRE_DISPLAY(*desktop);
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    }

    /// Runs the model and the event loop for `seconds`; stops early (false) when the
    /// popover closed or another window of the application showed.
    bool holdsOpen(AppModelOnLaptop& rig, PopoverWindow& popover, ShownWindows& shown, double seconds,
                   std::string& why) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            pump(rig, 0.1);
            if (!shown.strays.empty()) {
                why = "a " + shown.strays.front() + " showed as a window of its own";
                return false;
            }
            if (!popover.isShown()) {
                why = "the popover closed";
                return false;
            }
            const auto windows = mappedWindowsOfThisProcess(DesktopUnderTest::current()->display());
            for (const xcb_window_t window : windows) {
                if (window != xcb_window_t(popover.winId())) {
                    why = "another window of the application is mapped on the display";
                    return false;
                }
            }
        } while (std::chrono::steady_clock::now() < end);
        return true;
    }
};

TEST_F(PopoverOnDisplay, EveryScreenKeepsThePopoverOpenWithManyProcessesListed) {
    BusyChildren busy(6);
    OnlyProcesses table(ProcessTable::system(), busy.pids);
    ScriptedWorkspace workspace;
    AppModelOnLaptop rig([](AppSettings& settings) { settings.hasCompletedOnboarding = true; });
    ASSERT_TRUE(rig.waitUntilServing());
    // The monitor samples every 2 s of real time, as the screen's does.
    auto monitor = std::make_shared<EnergyMonitor>(table, workspace, *rig.defaults, SystemClock::shared(),
                                                   rig.mainQueue);
    rig.adjustServices = [&](AppModel::Services& services) { services.energy = monitor; };
    AppModel& model = rig.start();

    NotificationCenter notifications(rig.mainQueue);
    StatusItemController controller(
        model, notifications, [] {}, true);
    ASSERT_TRUE(controller.hasButton());
    PopoverWindow& popover = *controller.popover();
    ShownWindows shown({&popover});
    // Out of the way: a tooltip under a resting pointer is a window too, and not the fault.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomLeft());
    // The icon is embedded in the tray once it has a place there; the popover hangs under it.
    pump(rig, 1);

    std::string why;
    for (const PopoverRoute route :
         {PopoverRoute::home, PopoverRoute::limit, PopoverRoute::actions, PopoverRoute::analytics}) {
        controller.show(route);
        ASSERT_TRUE(processEventsUntil([&] {
            rig.mainQueue->drain();
            return popover.isShown();
        })) << "the popover did not open for "
            << rawValue(route);
        EXPECT_TRUE(holdsOpen(rig, popover, shown, 3, why)) << rawValue(route) << ": " << why;
        ASSERT_TRUE(popover.isShown());
    }

    // The energy screen, once it lists every busy child.
    controller.show(PopoverRoute::energy);
    EnergyPane* pane = nullptr;
    const bool listed = processEventsUntil(
        [&] {
            pump(rig, 0.05);
            pane = qobject_cast<EnergyPane*>(popover.view().subPane().screen());
            return pane && pane->rows().size() >= busy.pids.size();
        },
        60000);
    ASSERT_TRUE(listed) << "the energy screen never listed the busy children";
    EXPECT_TRUE(holdsOpen(rig, popover, shown, 3, why)) << "energy: " << why;

    // Each row opened in turn, then the limit editor of the last one.
    for (const ProcessRow* row : pane->rows()) {
        const Pid pid = row->input().process.pid;
        pane->toggle(pid);
        EXPECT_TRUE(holdsOpen(rig, popover, shown, 1, why)) << "row " << pid << " opened: " << why;
        ASSERT_TRUE(popover.isShown());
    }
    ProcessRow* last = pane->rows().back();
    ASSERT_TRUE(last->input().expanded);
    last->pressLimit();
    ASSERT_TRUE(last->editing());
    EXPECT_TRUE(holdsOpen(rig, popover, shown, 3, why)) << "limit editor: " << why;
    EXPECT_FALSE(last->editor().isHidden());
    EXPECT_GE(pane->rows().size(), 5u);
}

}  // namespace
}  // namespace halvex::test

#endif
