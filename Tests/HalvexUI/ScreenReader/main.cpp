#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "HalvexUI/Views/AccessibleEventGate.h"
#include "InterfaceTestRun.h"
#include "ScreenReaderOfRun.h"
#include "Support/AccessibilityClient.h"
#include "Support/DesktopUnderTest.h"
#include "Support/PrivateSessionBus.h"
#include "Support/TempDirectory.h"

// Qt's X platform and its accessibility bridge talk to the session bus; the bus library
// keeps buffers of that for the life of the process, which the leak check must not count.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace halvex::test {

AccessibilityClient*& screenReaderOfRun() {
    static AccessibilityClient* client = nullptr;
    return client;
}

}  // namespace halvex::test

// The tests of this program read the application as a screen reader does: over the
// accessibility bus of a session bus of their own, on a real X server with a tray. All of
// it, and the screen reader's wish for events, comes up before the application connects,
// which publishes its tree as it starts and learns which events to send.
int main(int argc, char** argv) {
    using namespace halvex::test;
    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<DesktopUnderTest> desktop;
    std::unique_ptr<TempDirectory> folders;
    std::unique_ptr<PrivateSessionBus> bus;
    std::unique_ptr<AccessibilityClient> screenReader;
    // Listing the tests (as test discovery does) needs neither.
    if (!testing::GTEST_FLAG(list_tests)) {
        desktop = std::make_unique<DesktopUnderTest>();
        if (desktop->running() && PrivateSessionBus::missingPrograms().empty()) {
            folders = std::make_unique<TempDirectory>();
            makeDesktopFolders(folders->path());
            try {
                bus =
                    std::make_unique<PrivateSessionBus>(folders->file("bus-runtime"), folders->file("home"));
                screenReader = std::make_unique<AccessibilityClient>(bus->address());
                // The events the tests hear: the registry passes the wish on to the applications
                // that register from now on, and keeps it while this client is connected.
                for (const char* type :
                     {"window:activate", "object:state-changed:showing", "object:state-changed:focused",
                      "object:state-changed:checked", "object:state-changed:expanded",
                      "object:text-changed:insert", "object:text-changed:delete", "object:text-caret-moved",
                      "object:property-change:accessible-value", "object:property-change:accessible-name",
                      "object:property-change:accessible-description"})
                    screenReader->listenFor(type);
            } catch (const std::runtime_error& error) {
                std::cerr << error.what() << "\n";
                screenReader.reset();
            }
        }
    }
    if (desktop && desktop->running()) {
        desktop->useForQt();
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (screenReader) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        // The bus the session bus hands out, not one of the machine's.
        ::unsetenv("AT_SPI_BUS_ADDRESS");
        // Published whether or not a screen reader has said it runs.
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    }
    DesktopUnderTest::current() = desktop.get();
    screenReaderOfRun() = screenReader.get();
    // What reaches a reader passes the application's gate, as in the application.
    halvex::installAccessibleEventGate();
    return runInterfaceTests(argc, argv);
}
